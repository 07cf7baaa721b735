#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "ews/EmailMessage.h"
#include "ews/Folder.h"
#include "platform/Paths.h"
#include "tests/ews/Answers.h"
#include "tests/ews/WiredService.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using test_support::ScriptedAnswer;
using test_support::ScriptedServer;

class CurlTransport : public OverHttp {
 protected:
  CurlTransport() { m_wire.Service().SetCredentials(ews::WebCredentials(u"user", u"pässword")); }
};

// A gzip stream of one stored block.
std::string Gzip(const std::string& bytes) {
  unsigned crc = 0xFFFFFFFF;
  for (const char ch : bytes) {
    crc ^= static_cast<unsigned char>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0u);
  }
  const auto little = [](unsigned value, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(value >> (8 * i) & 255);
    return out;
  };
  const auto length = static_cast<unsigned>(bytes.size());
  return std::string("\x1F\x8B\x08\0\0\0\0\0\0\xFF", 10) + "\x01" + little(length, 2) +
         little(~length, 2) + bytes + little(~crc, 4) + little(length, 4);
}

TEST_F(CurlTransport, SendsWhatAMailboxServerExpectsOnOneConnection) {
  for (int i = 0; i < 3; ++i) m_server.Push({.body = answers::Found({{"1", "A"}})});
  m_wire.Service().HttpHeaders().Add(u"X-AnchorMailbox", u"box@example.com");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Find(), "no exception");
  EXPECT_EQ(m_wire.Found(), 1u);
  std::set<int> ports;
  for (const auto& request : m_server.Requests()) {
    ports.insert(request.remotePort);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/EWS/Exchange.asmx");
    EXPECT_EQ(request.Header("Authorization"), "Basic dXNlcjpww6Rzc3dvcmQ=");
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(request.Header("Transfer-Encoding"), "");
    EXPECT_EQ(request.Header("Expect"), "");
    EXPECT_EQ(request.Header("Content-Type"), "text/xml; charset=utf-8");
    EXPECT_EQ(request.Header("X-AnchorMailbox"), "box@example.com");
  }
  EXPECT_EQ(m_server.Requests().size(), 3u);
  EXPECT_EQ(ports.size(), 1u);
}

TEST_F(CurlTransport, UnpacksGzip) {
  m_server.Push({.body = Gzip(answers::Found({{"1", "A"}, {"2", "B"}})),
                 .headers = {{"Content-Encoding", "gzip"}}});
  EXPECT_EQ(Find(), "no exception");
  EXPECT_EQ(m_wire.Found(), 2u);
  m_server.Push({.body = "no gzip", .headers = {{"Content-Encoding", "gzip"}}});
  EXPECT_TRUE(Find().starts_with("The request failed. "));
}

TEST_F(CurlTransport, EveryFailureHasItsWordsAndTheNextRequestWorks) {
  const struct {
    ScriptedAnswer answer;
    const char* words;
  } rows[] = {
      {{.status = 401}, "HTTP 401"},
      {{.status = 403}, "HTTP 403"},
      {{.status = 404}, "HTTP 404"},
      {{.status = 500, .body = "<html>"}, "HTTP 500"},
      {{.body = "<Envelope><Body>"}, "no answer of a mailbox service"},
      {{.body = "<html>Sign in</html>"}, "no answer of a mailbox service"},
      {{.body = answers::Found({}), .fault = ScriptedAnswer::Fault::kDropInBody}, "failed"},
  };
  for (const auto& row : rows) {
    m_server.Push(row.answer);
    const std::string text = Find();
    EXPECT_TRUE(text.starts_with("The request failed. ")) << text;
    EXPECT_NE(text.find(row.words), std::string::npos) << text;
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
    EXPECT_EQ(text.find("dXNlcjpw"), std::string::npos) << text;
    m_server.Push({.body = answers::Found({})});
    EXPECT_EQ(Find(), "no exception");
  }
}

TEST_F(CurlTransport, ASilentServerEndsWithTheTimeOut) {
  m_server.Push({.fault = ScriptedAnswer::Fault::kSilence});
  m_wire.Service().SetTimeout(200);
  const auto start = std::chrono::steady_clock::now();
  const std::string text = Find();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_NE(text.find("did not answer within the time-out of 200 ms"), std::string::npos) << text;
}

TEST_F(CurlTransport, ThrottlingIsWaitedOut) {
  m_server.Push({.status = 429, .headers = {{"Retry-After", "1"}}});
  m_server.Push({.body = answers::Found({{"1", "A"}})});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Find(), "no exception");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(m_server.Requests().size(), 2u);
}

TEST_F(CurlTransport, AServerThatDiesAtWorkMayHaveDoneIt) {
  m_server.Push({.fault = ScriptedAnswer::Fault::kReset});  // of a new connection
  EXPECT_NE(TextOf([&] {
              ews::EmailMessage(m_wire.Shared()).Save(m_wire.Root());
            }).find("It may have carried the request out."),
            std::string::npos);
}

TEST_F(CurlTransport, WhatCreatesIsNotSentAgainOnceItIsOut) {
  const auto file = platform::ToWindowsPath("/proc/self/exe");
  const std::function<void()> calls[] = {
      [&] { ews::EmailMessage(m_wire.Shared()).Save(m_wire.Root()); },
      [&] { ews::Folder(m_wire.Shared()).Save(m_wire.Root()); },
      [&] {
        ews::EmailMessage mail(m_wire.Shared());
        mail.Attachments().AddFileAttachment(file);
        m_server.Push({.body = answers::Item("I=")});
        m_server.Push({.fault = ScriptedAnswer::Fault::kDropUnanswered});
        mail.Save(m_wire.Root());
      },
  };
  size_t seen = 0;
  for (const auto& call : calls) {
    m_server.Push({.body = answers::Found({})});
    EXPECT_EQ(Find(), "no exception");  // leaves a kept connection
    const bool attaches = &call == &calls[2];
    if (!attaches) m_server.Push({.fault = ScriptedAnswer::Fault::kDropUnanswered});
    const std::string text = TextOf(call);
    EXPECT_EQ(text,
              "The request failed. The server 127.0.0.1 closed the connection without an answer. "
              "It may have carried the request out.");
    seen += attaches ? 3 : 2;
    EXPECT_EQ(m_server.Requests().size(), seen);
  }
  m_server.Push({.body = answers::Found({})});
  m_server.Push({.fault = ScriptedAnswer::Fault::kDropUnanswered});
  m_server.Push({.body = answers::Found({{"1", "A"}})});
  EXPECT_EQ(Find(), "no exception");
  EXPECT_EQ(Find(), "no exception");  // a question may be asked twice
  EXPECT_EQ(m_wire.Found(), 1u);
}

TEST_F(CurlTransport, NobodyAtThePortIsSaid) {
  int port = 0;
  {
    const ScriptedServer gone;
    port = gone.Port();
  }
  m_wire.Service().SetUrl(CString::FromUtf8("http://127.0.0.1:" + std::to_string(port) + "/"));
  const std::string text = Find();
  EXPECT_NE(text.find("The connection to 127.0.0.1 failed"), std::string::npos) << text;
}

TEST_F(CurlTransport, AFileThatShrinksDuringTheSendFailsWithItsName) {
  ews::RequestBody body;
  body.AddText("x");
  const test_support::TemporaryFolder folder;
  const std::string path = folder.Write("shrinks.bin", std::string(1000, 'x'));
  body.AddBase64File(platform::ToWindowsPath(path));
  std::filesystem::resize_file(path, 10);
  ews::HttpRequest request;
  request.strUrl = m_server.Url();
  request.pBody = &body;
  EXPECT_NE(TextOf([&] { m_wire.Transport().Send(request); }).find("shrinks.bin"),
            std::string::npos);
}

}  // namespace
