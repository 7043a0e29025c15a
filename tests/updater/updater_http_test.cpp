// The bounded exchange with a server: whole answers only, within the time
// and size given, whatever the server does.
#include <gtest/gtest.h>

#include <string>

#include "support/LocalHttpServer.h"
#include "updater/UpdaterHttp.h"

using testsupport::LocalHttpServer;

namespace {

TEST(UpdaterHttp, AnswersWithinTimeAndSize) {
    const std::string body = "<commands/>";
    const struct {
        const char* name;
        LocalHttpServer::Reply reply;
        bool ok;
    } cases[] = {
        {"whole", {200, body}, true},
        {"empty", {200, ""}, true},
        {"status 404", {404, body}, false},
        {"too big", {200, std::string(5000, 'x')}, false},
        {"truncated", {200, body + "    ", 0, 0, body.size()}, false},
        {"slow", {200, body, 3000}, false},
        {"trickling", {200, std::string(200, 'x'), 0, 30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server([&](const std::string&) { return c.reply; });
        UpdaterPost post;
        post.server.host = L"127.0.0.1";
        post.server.port = server.port();
        post.path = L"/download/x";
        post.agent = L"Quillet3";
        post.body = std::string("a\0b", 3);
        UpdaterAnswer answer;
        const DWORD started = GetTickCount();
        EXPECT_EQ(PostToServer(post, UpdaterPostLimits{1500, 4096}, answer), c.ok);
        EXPECT_LT(GetTickCount() - started, 2500u);
        if (c.ok) EXPECT_EQ(answer.bytes, c.reply.body);
        else EXPECT_EQ(answer.bytes, "");
        ASSERT_EQ(server.requests().size(), 1u);
        const std::string request = server.requests()[0];
        EXPECT_EQ(LocalHttpServer::Path(request), "/download/x");
        EXPECT_EQ(LocalHttpServer::Body(request), std::string("a\0b", 3));
    }
}

TEST(UpdaterHttp, NothingListening) {
    UpdaterPost post;
    post.server.host = L"127.0.0.1";
    post.server.port = testsupport::UnusedLocalPort();
    post.path = L"/x";
    post.agent = L"Quillet3";
    UpdaterAnswer answer;
    EXPECT_FALSE(PostToServer(post, UpdaterPostLimits{1500, 4096}, answer));
}

}  // namespace
