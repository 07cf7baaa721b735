#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>

#include "ews/EmailMessage.h"
#include "ews/Folder.h"
#include "platform/Base64.h"
#include "platform/Paths.h"
#include "tests/ews/Answers.h"
#include "tests/ews/WiredService.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using test_support::ScriptedAnswer;
using test_support::ScriptedServer;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class CurlTransport : public OverHttp {
 protected:
  CurlTransport() {
    m_wire.Service().SetCredentials(ews::WebCredentials(u"user", u"pässword"));
    m_request.strUrl = m_server.Url();
  }
  // What creates something, over a transport of its own.
  std::string SendOnce(ews::CurlTransport& transport) {
    ews::RequestBody body("x");
    m_request.pBody = &body;
    m_request.bSendOnce = true;
    return TextOf([&] { transport.Send(m_request); });
  }

  ews::HttpRequest m_request;
};

// answers::Found({{"1", "A"}, {"2", "B"}}) as gzip made it.
constexpr std::string_view kGzip =
    "H4sIAAAAAAACA32Sz2rDMAzGXyX4ASrWo7ENa9dCDuthG7ubWLQB2wqR165vP3tNSPpnu336JP2QZCuWm3hETx1W"
    "38FHlqzFIaVOAnBzwGB5kX0m2y2o30MRgEMHCKNYrsidjQpy20a3Je+wf0PuKPJIDFoEMeikRRKleqx5RWa7R35M"
    "GLLVGK+95Tzg+1fT5MwVaE0OzY42fU+9ghu/1BGlC7z6oGR9nTBwHT9bPGmxzKgkL2me5KRqV9VOiycBxXtpufP2"
    "vLMBzbOCa6PEt+13oOU9aPUfCGbTwXyZ3/DPw5n5JaZTP2zJ9viYMP0K8wN5RbMhIgIAAA==";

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
  std::string packed;
  ASSERT_TRUE(platform::Base64Decode(kGzip, packed));
  m_server.Push({.body = packed, .headers = {{"Content-Encoding", "gzip"}}});
  EXPECT_EQ(Find(), "no exception");
  EXPECT_EQ(m_wire.Found(), 2u);
  m_server.Push({.body = "no gzip", .headers = {{"Content-Encoding", "gzip"}}});
  EXPECT_THAT(Find(), StartsWith("The request failed. "));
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
    EXPECT_THAT(Find(), AllOf(StartsWith("The request failed. "), HasSubstr(row.words),
                              HasSubstr("127.0.0.1"), Not(HasSubstr("dXNlcjpw"))));
    m_server.Push({.body = answers::Found({})});
    EXPECT_EQ(Find(), "no exception");
  }
}

TEST_F(CurlTransport, ASilentServerEndsWithTheTimeOut) {
  m_server.Push({.fault = ScriptedAnswer::Fault::kSilence});  // as long as the test lasts
  m_wire.Service().SetTimeout(200);
  EXPECT_THAT(Find(), HasSubstr("did not answer within the time-out of 0.2 s"));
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
  EXPECT_THAT(Save(), HasSubstr("It may have carried the request out."));
}

TEST_F(CurlTransport, WhatCreatesIsNotSentAgainOnceItIsOut) {
  const ScriptedAnswer none = {.body = answers::Found({})};
  const ScriptedAnswer drop = {.fault = ScriptedAnswer::Fault::kDropUnanswered};
  ews::EmailMessage mail(m_wire.Shared());
  ews::Folder folder(m_wire.Shared());
  ews::EmailMessage attaching(m_wire.Shared());
  attaching.Attachments().AddFileAttachment(platform::ToWindowsPath("/proc/self/exe"));
  const auto expectLost = [&](auto& item, const std::vector<ScriptedAnswer>& script) {
    m_server.Push(none);
    EXPECT_EQ(Find(), "no exception");  // leaves a kept connection
    const size_t before = m_server.Requests().size();
    for (const ScriptedAnswer& answer : script) m_server.Push(answer);
    EXPECT_EQ(TextOf([&] { item.Save(m_wire.Root()); }),
              "The request failed. The server 127.0.0.1 closed the connection without an answer. "
              "It may have carried the request out.");
    EXPECT_EQ(m_server.Requests().size(), before + script.size());
  };
  expectLost(mail, {drop});
  expectLost(folder, {drop});
  expectLost(attaching, {{.body = answers::Item("I=")}, drop});
  m_server.Push(none);
  m_server.Push(drop);
  m_server.Push({.body = answers::Found({{"1", "A"}})});
  EXPECT_EQ(Find(), "no exception");
  EXPECT_EQ(Find(), "no exception");  // a question may be asked twice
  EXPECT_EQ(m_wire.Found(), 1u);
}

TEST_F(CurlTransport, NobodyAtThePortIsSaid) {
  const test_support::ReservedPort port;
  m_wire.Service().SetUrl(
      CString::FromUtf8("http://127.0.0.1:" + std::to_string(port.Port()) + "/"));
  EXPECT_THAT(Find(), HasSubstr("The connection to 127.0.0.1 failed"));
}

// A connection that moves nothing is lost, long before the time for the whole request is up.
TEST_F(CurlTransport, AConnectionThatStallsIsLostWithTheSafeSwitch) {
  ews::CurlTransport transport({.nLost = std::chrono::milliseconds(300)});
  for (const bool safe : {true, false}) {
    ews::Settings().bSafe = safe;
    m_server.Push({.fault = ScriptedAnswer::Fault::kSilence});
    m_request.nTimeout = std::chrono::milliseconds(safe ? 60000 : 2500);
    EXPECT_THAT(SendOnce(transport),
                AllOf(HasSubstr(safe ? "moved no byte for" : "did not answer within"),
                      HasSubstr(ews::kMayBeCarriedOut)));
  }
}

TEST_F(CurlTransport, ASilenceIsToldAndAStopIsHeardInIt) {
  using std::chrono::milliseconds;
  ews::CurlTransport transport({.nTold = milliseconds(200),
                                .nLost = milliseconds(60000),
                                .nLeast = milliseconds(1200),
                                .nStop = milliseconds(200)});
  std::vector<std::string> told;
  std::atomic<bool> stop = false;
  ews::ServiceSettings& settings = ews::Settings();
  settings.bSafe = true;
  settings.fnTellWait = [&](const std::string& line) { told.push_back(line); };
  settings.fnStopAsked = [&] { return stop.load(); };
  m_server.Push({.fault = ScriptedAnswer::Fault::kSilence});
  settings.nPatience = std::chrono::seconds(1);  // the limit of a silence, too
  EXPECT_THAT(SendOnce(transport), HasSubstr("moved no byte for 1.2 s."));
  EXPECT_THAT(told,
              testing::ElementsAre("127.0.0.1 has been silent for 0.2 s; waiting up to 1.2 s"));
  m_server.Push({.fault = ScriptedAnswer::Fault::kSilence});
  settings.nPatience = std::chrono::seconds(60);
  stop = true;
  EXPECT_EQ(SendOnce(transport),
            "The request failed. The server 127.0.0.1 had given no answer when the end was asked "
            "for. It may have carried the request out.");
  m_server.Push({.body = "good"});  // what is answered in time comes to its end
  ews::CurlTransport patient({.nLost = milliseconds(60000), .nStop = milliseconds(60000)});
  EXPECT_EQ(SendOnce(patient), "no exception");
}

TEST_F(CurlTransport, A400OfNobodysOnAKeptConnectionIsFollowedByANewOne) {
  const ScriptedAnswer bad = {.status = 400, .body = "Bad Request - Invalid Verb"};
  const ScriptedAnswer found = {.body = answers::Found({})};
  const ScriptedAnswer saved = {.body = answers::Item("I=")};
  ews::Settings().bSafe = true;
  for (const ScriptedAnswer& answer : {found, bad, found}) m_server.Push(answer);
  EXPECT_EQ(Find(), "no exception");
  EXPECT_EQ(Find(), "no exception");
  // A mail is not sent again by itself: it may have been saved.
  for (const ScriptedAnswer& answer : {bad, saved}) m_server.Push(answer);
  EXPECT_THAT(Save(), testing::AllOf(HasSubstr("HTTP 400"), HasSubstr(ews::kMayBeCarriedOut)));
  EXPECT_EQ(Save(), "no exception");
  const auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[2].body, requests[1].body);
  EXPECT_NE(requests[2].remotePort, requests[1].remotePort);
  EXPECT_NE(requests[4].remotePort, requests[3].remotePort);
  ews::Settings().bSafe = false;
  m_server.Push(bad);
  EXPECT_THAT(Save(), HasSubstr("HTTP 400"));
}

TEST_F(CurlTransport, AProxyIsAskedForEveryHostButThisMachine) {
  ews::Settings().strProxy = CString::FromUtf8(m_server.Url());
  m_request.strUrl = "http://mail.example.com/a";
  m_server.Push({.body = "by proxy"});
  EXPECT_EQ(m_wire.Transport().Send(m_request).strBody, "by proxy");
  EXPECT_EQ(m_server.Requests().at(0).Header("Host"), "mail.example.com");
  ScriptedServer near;
  near.Push({.body = "straight"});
  m_request.strUrl = near.Url();
  EXPECT_EQ(m_wire.Transport().Send(m_request).strBody, "straight");
  EXPECT_EQ(m_server.Requests().size(), 1u);
  m_request.strUrl = "https://mail.example.com/a";  // a proxy that makes no tunnels
  EXPECT_THAT(TextOf([&] { m_wire.Transport().Send(m_request); }), HasSubstr("CONNECT"));
}

TEST_F(CurlTransport, AFileThatShrinksDuringTheSendFailsWithItsName) {
  ews::RequestBody body;
  body.AddText("x");
  const test_support::TemporaryFolder folder;
  const std::string path = folder.Write("shrinks.bin", std::string(1000, 'x'));
  body.AddBase64File(platform::ToWindowsPath(path));
  std::filesystem::resize_file(path, 10);
  m_request.pBody = &body;
  EXPECT_THAT(TextOf([&] { m_wire.Transport().Send(m_request); }), HasSubstr("shrinks.bin"));
}

}  // namespace
