#pragma once

#include "common/ModuleContext.h"
#include "platform/ui/IconList.h"

namespace vorn::test {

// The session a window is opened in during a test: values a test may change, the pictures,
// and a context over a test connection.
class TestContext
{
public:
    SessionValues session;
    ModuleSettings settings;
    IconList icons;

    ModuleContext over(Connection *connection) const
    {
        return ModuleContext(connection, &session, &icons, &DisplayStyles::standard(), &settings);
    }
};

} // namespace vorn::test
