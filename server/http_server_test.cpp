// The HTTP transport alone: a file body sent piece by piece as the client
// takes it, whole and byte for byte, also behind a keep-alive request, and
// its headers only for HEAD.
#include "server/http_server.h"

#include <httplib.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <thread>

#include "tests/temp_dir.h"

namespace srfs4::app {
namespace {

TEST(HttpTransport, AFileBodyIsSentWholeInPiecesAndOnlyItsHeadersForHead) {
  testing::TempDir dir("srfs4-http");
  // Sizes around the pieces the server reads: empty, one byte, a piece and
  // one, several pieces and a tail.
  const std::size_t sizes[] = {0, 1, 64 * 1024 + 1, 3 * 1024 * 1024 + 7};
  std::mt19937 random(7);
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    std::string bytes(sizes[i], '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    std::ofstream(dir.path() + "/" + std::to_string(i), std::ios::binary) << bytes;
    contents.push_back(std::move(bytes));
  }
  HttpServer server(
      {}, {},
      [&](const HttpRequest& req, HttpResponse& res) {
        if (!res.sendFile(dir.path() + req.path, "application/octet-stream")) {
          res.status = 404;
          res.content("none\n", "text/plain");
        }
      },
      {}, Lang::english());
  ASSERT_EQ(server.bind("127.0.0.1", 0), "");
  std::thread serving([&] { server.serve(); });

  httplib::Client c("127.0.0.1", server.port());
  c.set_keep_alive(true);
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const std::string path = "/" + std::to_string(i);
    auto got = c.Get(path.c_str());
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(got->status, 200) << path;
    EXPECT_TRUE(got->body == contents[i]) << path << ": " << got->body.size() << " bytes";
    auto head = c.Head(path.c_str());
    ASSERT_TRUE(head) << path;
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(contents[i].size()));
    EXPECT_TRUE(head->body.empty()) << path;
  }
  auto missing = c.Get("/no-such-file");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  auto folder = c.Get("/");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->status, 404) << "a folder is no file body";
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace srfs4::app
