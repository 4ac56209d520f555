# Writes a C++ source that holds the schema scripts as raw string literals, so that the
# library carries them and a new SQLite file can be given its tables anywhere.
# Called as: cmake -DOUT=<file.cpp> -DSQLITE=<sql> -DPOSTGRESQL=<sql> -DSQLSERVER=<sql> -P EmbedSql.cmake
set(body "// Generated from db/*/schema.sql by db/EmbedSql.cmake; edit those files instead.\n")
string(APPEND body "#include \"server/SchemaScripts.h\"\n\nnamespace vorn::schemascripts {\n")
foreach(name sqlite postgresql sqlserver)
    string(TOUPPER ${name} var)
    file(READ "${${var}}" text)
    string(FIND "${text}" ")vornsql\"" clash)
    if(NOT clash EQUAL -1)
        message(FATAL_ERROR "${${var}} contains the literal's delimiter")
    endif()
    string(APPEND body "\nconst char *${name}()\n{\n    return R\"vornsql(${text})vornsql\";\n}\n")
endforeach()
string(APPEND body "\n} // namespace vorn::schemascripts\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
