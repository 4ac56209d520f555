-- Version 1, from a database made before the schema had a version: the version table and
-- nothing else; the tables of the module stay as they are, rows and all.
--
-- The scripts of this folder are numbered: NNN.sql takes a database of version NNN - 1 to NNN
-- and ends by recording NNN. The module runs the ones a database lacks, in number order and in
-- one transaction, after a copy of the file beside it.
CREATE TABLE IF NOT EXISTS SY_Version (
    Id      INTEGER      NOT NULL PRIMARY KEY CHECK (Id = 1),
    Version INTEGER      NOT NULL
);
INSERT INTO SY_Version (Id, Version) VALUES (1, 1);
