// Ctrl+C, SIGTERM and SIGHUP reach the message thread as one quit request each, and nothing of
// the handling is left once the app lets go of it.
#include "app/QuitSignals.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vorn::shell
{
namespace
{

TEST (QuitSignals, EachSignalAsksOnceOnTheMessageThread)
{
    int asked = 0;
    bool onMessageThread = true;
    {
        QuitSignals signals ([&] {
            ++asked;
            onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
        for (const int s : { SIGINT, SIGTERM, SIGHUP })
        {
            SCOPED_TRACE (s);
            const int before = asked;
            ASSERT_EQ (std::raise (s), 0);   // the process goes on
            EXPECT_EQ (asked, before) << "nothing runs inside the handler";
            vorn::test::pumpMessages (50);
            EXPECT_EQ (asked, before + 1);
        }
    }
    EXPECT_TRUE (onMessageThread);

    for (const int s : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction now {};
        ASSERT_EQ (::sigaction (s, nullptr, &now), 0);
        EXPECT_EQ (now.sa_handler, SIG_DFL) << s;
    }
}

} // namespace
} // namespace vorn::shell
