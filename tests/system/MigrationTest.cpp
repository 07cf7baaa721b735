#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mailboxd/store/MailContent.h"
#include "mailboxd/store/Store.h"
#include "platform/UniqueFd.h"
#include "tests/client/WideText.h"
#include "tests/mailboxd/HttpCall.h"
#include "tests/support/FaultProxy.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Texts.h"
#include "tests/system/Programs.h"

// The way of mail through the real programs: tarny, the engine and mailboxd as processes.
namespace system_test {
namespace {

using client_test::Wide;
using test_support::AtEachSave;
using test_support::FaultProxy;
using test_support::TemporaryFolder;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;

// Waits for something that must come while the program runs; false where that ends before.
bool Await(Program& program, const std::function<bool()>& condition) {
  while (!condition()) {
    if (program.TryWait()) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int Total(const Contents& contents) {
  int total = 0;
  for (const auto& [mail, times] : contents) total += times;
  return total;
}

class Migration : public testing::Test {
 protected:
  Result Tarny(std::vector<std::string> arguments) const {
    return RunProgram("tarny", std::move(arguments), folder.Path());
  }
  Contents Arrived() const { return ContentsOf(folder.File("mailbox")); }
  bool EngineWorks() const { return !EnginesOf(folder.File("run")).empty(); }
  bool ItemWasSent() const { return std::filesystem::exists(folder.File("run/StatusLog.txt")); }

  const TemporaryFolder folder;
};

TEST_F(Migration, ThreeHundredMailsArriveOnceByteForByteAndNothingIsSentTwice) {
  const Generated mails = WriteMails(folder, 300);
  EXPECT_EQ(SummaryOf(Migrate(folder))["sent"], mails.count);
  EXPECT_TRUE(Arrived() == mails.expected) << "not what was sent";
  EXPECT_FALSE(EngineWorks());

  const nlohmann::json summary = SummaryOf(Migrate(folder));
  EXPECT_EQ(summary["sent"], 0);
  EXPECT_EQ(summary["there_already"], mails.count);
  EXPECT_EQ(Total(Arrived()), mails.count);

  // Even a journal that is lost sends nothing twice: the ledger knows the mails.
  for (const char* name : {"journal.db", "journal.db-wal", "journal.db-shm"}) {
    std::filesystem::remove(folder.File("run/" + std::string(name)));
  }
  EXPECT_EQ(SummaryOf(Migrate(folder, {"--no-adopt"}))["sent"], 0);
  EXPECT_EQ(Total(Arrived()), mails.count);
}

TEST_F(Migration, FromMimeTheDescriptorCarriesSubjectAndAddresses) {
  folder.Write("source/a.eml",
               "From: =?utf-8?Q?Ott,_J=C3=BCrgen?= <j@x.example>\r\n"
               "To: a@x.example, B <b@x.example>\r\nSubject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n\r\nx");
  ASSERT_EQ(Migrate(folder, {"--from-mime"}).status, 0);
  mailbox::Store store(folder.File("mailbox/mailbox.db"), mailbox::Store::Mode::kReadOnly);
  const auto item = store.Item(1);
  ASSERT_TRUE(item && item->from);
  EXPECT_EQ(item->subject, "Gr\u00fc\u00dfe");
  EXPECT_EQ(item->from->name + "|" + item->from->address, "Ott, J\xC3\xBCrgen|j@x.example");
  ASSERT_EQ(item->to.size(), 2u);
  EXPECT_EQ(item->to[0].name + "|" + item->to[0].address, "|a@x.example");
  EXPECT_EQ(item->to[1].name + "|" + item->to[1].address, "B|b@x.example");
}

// Mails whose header ends, or is written, as few do.
TEST_F(Migration, OddMailsArriveReadable) {
  const std::string text =
      "Message-ID: <u@x.example>\r\nSubject: wide\r\nContent-Type: text/plain; "
      "charset=utf-16\r\n\r\n";
  folder.Write("source/wide.eml", "\xFF\xFE" + Wide(text) + std::string("\x9A\x1E\r\0\n\0", 6));
  folder.Write("source/cr.eml", "Message-ID: <c@x.example>\rSubject: lone\r\rDate: in the body\r");
  folder.Write("source/mbox.eml", "From x\n\nMessage-ID: <m@x.example>\nSubject: behind\n\nbody\n");
  SummaryOf(Migrate(folder, {"--from-mime"}));
  mailbox::Store store(folder.File("mailbox/mailbox.db"), mailbox::Store::Mode::kReadOnly);
  std::map<std::string, std::string> bodies;  // by id and subject
  for (std::int64_t id = 1; id <= 3; ++id) {
    const auto item = store.Item(id);
    ASSERT_TRUE(item);
    (void)store.WithMime(id, [&](std::string_view, std::string_view mime) {
      const mailbox::MailContent content(mime);
      bodies[item->messageId + " " + item->subject] = content.Text();
    });
  }
  const std::map<std::string, std::string> wanted = {
      {"<u@x.example> wide", "\xE1\xBA\x9A\r\n"},
      {"<c@x.example> lone", "Date: in the body\r\n"},
      {"<m@x.example> behind", "body\r\n"}};
  EXPECT_EQ(bodies, wanted);
}

TEST_F(Migration, AnEngineThatOutlivedItsDriverIsClosedAndTakenOver) {
  const Generated mails = WriteMails(folder, 60);
  Program tarny("tarny", MigrateArguments(folder), folder.Path());
  ASSERT_TRUE(Await(tarny, [&] { return EngineWorks(); }));
  tarny.Signal(SIGKILL);
  tarny.Wait();
  SummaryOf(Migrate(folder));
  EXPECT_FALSE(EngineWorks());
  EXPECT_EQ(Arrived().size(), mails.expected.size());
}

// The program is replaced, while the server is asked, by one that dies twice before it is an
// engine.
TEST_F(Migration, AnEngineThatDiesAtItsStartIsStartedAgain) {
  namespace fs = std::filesystem;
  const Generated mails = WriteMails(folder, 2);
  const std::string program = folder.File("run/TarnyOutlookEngine");
  const std::string starts = folder.File("starts");
  const auto replace = [&] {
    EXPECT_EQ(fs::file_size(program), fs::file_size(TARNY_BIN "/TarnyOutlookEngine"));
    const std::string script = folder.Write(
        "run/script", "#!/bin/sh\necho >> " + starts + "\n[ $(wc -l < " + starts +
                          ") -gt 2 ] || kill -9 $$\nexec " + program + ".kept \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
    fs::rename(program, program + ".kept");
    fs::rename(script, program);
  };
  const Mailbox mailbox(folder.Path(), {});
  bool replaced = false;
  const FaultProxy proxy(std::stoi(mailbox.Port()), [&](std::string_view) {
    if (!std::exchange(replaced, true)) replace();
    return FaultProxy::Step{};
  });
  const Result result = RunProgram("tarny", ServerArguments(folder, proxy.Port()), folder.Path());
  EXPECT_EQ(SummaryOf(result)["sent"], 2) << result.err;
  EXPECT_THAT(result.err,
              HasSubstr("Starting the engine again: the engine ended at its start: signal 9"));
  EXPECT_EQ(fs::file_size(starts), 3u);
  EXPECT_TRUE(Arrived() == mails.expected);
}

TEST_F(Migration, ARequestToStopEndsAfterTheItemAndALaterRunGoesOn) {
  constexpr int kSent = 7;
  const Generated mails = WriteMails(folder, 20);
  const Mailbox mailbox(folder.Path(), {});
  std::promise<pid_t> driver;
  const FaultProxy proxy(std::stoi(mailbox.Port()), AtEachSave([&](int number) {
                           if (number == kSent) ::kill(driver.get_future().get(), SIGINT);
                         }));
  const std::vector<std::string> arguments = ServerArguments(folder, proxy.Port());
  Program tarny("tarny", arguments, folder.Path());
  driver.set_value(tarny.Pid());
  EXPECT_THAT(tarny.Wait(), FailsWith("Stopped early: asked to stop"));
  EXPECT_FALSE(EngineWorks());
  EXPECT_EQ(Total(Arrived()), kSent);
  SummaryOf(Tarny(arguments));
  EXPECT_TRUE(Arrived() == mails.expected);
}

TEST_F(Migration, ARunFolderBelongsToOneSourceOneTargetAndOneDriver) {
  WriteMails(folder, 2);
  ASSERT_EQ(Migrate(folder).status, 0);
  folder.Write("other/1.eml", "Subject: x\r\n\r\n");
  const std::string to = "local:" + folder.File("mailbox");
  const std::string run = folder.File("run");
  EXPECT_THAT(Tarny({"migrate", folder.File("other"), "--to", to, "--run", run}),
              FailsWith("with the source " + folder.File("source")));
  EXPECT_THAT(Tarny({"migrate", folder.File("source"), "--to", to + "2", "--run", run}),
              AllOf(FailsWith("another target"), FailsWith("add --adopt")));

  const platform::UniqueFd driver(open(folder.File("run/driver").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(flock(driver.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_THAT(Migrate(folder), FailsWith("another tarny works in"));
  ASSERT_EQ(flock(driver.Get(), LOCK_UN), 0);

  folder.Write("run/journal.db", std::string(10000, 'x'));
  std::filesystem::remove(folder.File("run/journal.db-wal"));
  for (const char* const command : {"migrate", "verify"}) {
    EXPECT_THAT(Tarny({command, folder.File("source"), "--to", to, "--run", run}),
                FailsWith("goes on with a new run folder and --adopt"));
  }
}

// Whose disk it is that has no room: a file here may not grow beyond 8 KiB.
TEST_F(Migration, AJournalThatCannotBeWrittenIsToldSo) {
  WriteMails(folder, 1);
  ASSERT_EQ(Migrate(folder).status, 0);
  std::string command = "trap '' XFSZ; ulimit -f 16; exec '" TARNY_BIN "/tarny'";
  for (const std::string& argument : MigrateArguments(folder)) command += " '" + argument + "'";
  const std::string out = folder.File("out");
  EXPECT_NE(std::system(("( " + command + " ) > " + out + " 2>&1").c_str()), 0);
  EXPECT_THAT(test_support::ReadAll(out), HasSubstr("is full, or cannot be written"));
}

TEST_F(Migration, WhatGoesFromTheSourceInTheMiddleIsLeftToTheNextRun) {
  constexpr int kSent = 7;
  const Generated mails = WriteMails(folder, 20);
  const Mailbox mailbox(folder.Path(), {});
  const FaultProxy proxy(std::stoi(mailbox.Port()), AtEachSave([&](int number) {
                           if (number == kSent) {
                             std::filesystem::remove_all(folder.File("source"));
                           }
                         }));
  const auto summary = SummaryOf(Tarny(ServerArguments(folder, proxy.Port())), 1);
  EXPECT_EQ(summary["sent"], kSent);
  ASSERT_EQ(summary["failed"], mails.count - kSent);
  EXPECT_THAT(summary["failures"][0]["text"].get<std::string>(),
              HasSubstr("the next run takes what is there then"));
}

TEST_F(Migration, ALocalMailboxThatIsServedByAnotherIsRefusedByName) {
  WriteMails(folder, 1);
  const Mailbox mailbox(folder.Path(), {"--https"});
  EXPECT_THAT(Migrate(folder), FailsWith(folder.File("mailbox")));
}

// A server of its own with users, and the arguments to reach it.
class Server {
 public:
  explicit Server(const TemporaryFolder& folder) : m_folder(folder) {
    folder.Write("right", "right password\n");
    folder.Write("wrong", "wrong password\n");
    m_options = {"--https", "--user", "tom@example.org", "--password-file", folder.File("right")};
    m_mailbox = std::make_unique<Mailbox>(folder.Path(), m_options);
    m_port = m_mailbox->Port();
  }
  void Kill() { m_mailbox->Kill(); }
  void Restart() {
    Kill();
    m_mailbox.reset();
    std::vector<std::string> options = m_options;
    options.insert(options.end(), {"--port", m_port});
    m_mailbox = std::make_unique<Mailbox>(m_folder.Path(), options);
  }
  std::string Url() const { return "https://127.0.0.1:" + m_port; }
  // A run into it; how to log on is said by the caller.
  std::vector<std::string> Arguments(const std::vector<std::string>& logon) const {
    const std::string certificate = m_folder.File("mailbox/certificate.pem");
    std::vector<std::string> arguments = MigrateArguments(m_folder, {"--ca-file", certificate});
    *(std::ranges::find(arguments, "--to") + 1) = Url() + "/EWS/Exchange.asmx";
    arguments.insert(arguments.end(), logon.begin(), logon.end());
    return arguments;
  }
  std::vector<std::string> Arguments(const std::string& password) const {
    return Arguments({"--user", "tom@example.org", "--password-file", m_folder.File(password)});
  }

 private:
  const TemporaryFolder& m_folder;
  std::vector<std::string> m_options;
  std::unique_ptr<Mailbox> m_mailbox;
  std::string m_port;
};

TEST_F(Migration, AWrongPasswordAndAServerThatIsDownAreToldAndALaterRunCompletes) {
  const Generated mails = WriteMails(folder, 5);
  Server server(folder);
  server.Kill();
  std::vector<std::string> arguments = server.Arguments("right");
  arguments.insert(arguments.end(), {"--patience", "0"});
  const Result down = Tarny(arguments);
  EXPECT_THAT(down, FailsWith("cannot log on to"));
  EXPECT_THAT(down.err, HasSubstr("127.0.0.1"));
  server.Restart();
  const Result wrong = Tarny(server.Arguments("wrong"));
  EXPECT_THAT(wrong, FailsWith("cannot log on to the mailbox of tom@example.org"));
  EXPECT_THAT(wrong.err, HasSubstr("401"));
  for (const std::string password : {"wrong", "right"}) {
    std::vector<std::string> dry = server.Arguments(password);
    dry.push_back("--dry-run");
    EXPECT_EQ(Tarny(dry).status, password == "right" ? 0 : 1) << "it logs on";
  }
  SummaryOf(Tarny(server.Arguments("right")));
  EXPECT_TRUE(Arrived() == mails.expected);
}

TEST_F(Migration, WithoutPatienceAServerGoneInTheMiddleStopsTheRunAndALaterRunCompletes) {
  const Generated mails = WriteMails(folder, 120);
  Server server(folder);
  std::vector<std::string> arguments = server.Arguments("right");
  arguments.insert(arguments.end(), {"--patience", "0"});
  Program tarny("tarny", arguments, folder.Path());
  ASSERT_TRUE(Await(tarny, [&] { return ItemWasSent(); }));
  server.Kill();
  const nlohmann::json summary = SummaryOf(tarny.Wait(), 1);
  EXPECT_THAT(summary["stopped"].get<std::string>(), EndsWith("; waited for 0 s"));
  EXPECT_EQ(summary["failed"], 0);
  server.Restart();
  SummaryOf(Tarny(server.Arguments("right")));
  EXPECT_TRUE(Arrived() == mails.expected);
}

TEST_F(Migration, APatienceThatEndsStopsTheRunAndFailsNoItem) {
  const Generated mails = WriteMails(folder, 120);
  Server server(folder);
  std::vector<std::string> arguments = server.Arguments("right");
  arguments.insert(arguments.end(), {"--patience", "2"});
  Program tarny("tarny", arguments, folder.Path());
  ASSERT_TRUE(Await(tarny, [&] { return ItemWasSent(); }));
  server.Kill();
  const nlohmann::json summary = SummaryOf(tarny.Wait(), 1);
  EXPECT_THAT(summary["stopped"].get<std::string>(), HasSubstr("; waited for"));
  EXPECT_EQ(summary["failed"], 0);
  EXPECT_GT(summary["waits"], 0);
  EXPECT_GT(summary["not_reached"], 0);
  server.Restart();
  SummaryOf(Tarny(server.Arguments("right")));
  EXPECT_TRUE(Arrived() == mails.expected);
}

TEST_F(Migration, AStopWhileTheServerIsWaitedForEndsAtOnce) {
  WriteMails(folder, 120);
  Server server(folder);
  Program tarny("tarny", server.Arguments("right"), folder.Path());
  ASSERT_TRUE(Await(tarny, [&] { return ItemWasSent(); }));
  server.Kill();
  const auto waits = [&] { return tarny.Err().find("does not answer") != std::string::npos; };
  ASSERT_TRUE(Await(tarny, waits));
  tarny.Signal(SIGHUP);
  const nlohmann::json summary = SummaryOf(tarny.Wait(), 1);
  EXPECT_EQ(summary["stopped"], "asked to stop");
  EXPECT_EQ(summary["failed"], 0);
  EXPECT_FALSE(EngineWorks());
}

// A server that takes a request, once it is told to, and says nothing more until it is woken. What
// it was asked is lost then.
class SilentServer {
 public:
  explicit SilentServer(const TemporaryFolder& folder) : m_mailbox(folder.Path(), {}) {}
  ~SilentServer() { Wake(); }
  int Port() const { return m_proxy.Port(); }
  // At the so many'th save from now.
  void FallSilent(int save) {
    const std::lock_guard lock(m_mutex);
    m_left = save;
  }
  bool IsSilent() {
    const std::lock_guard lock(m_mutex);
    return m_silent;
  }
  void Wake() {
    const std::lock_guard lock(m_mutex);
    m_silent = false;
    m_woken.notify_all();
  }

 private:
  FaultProxy::Step AtRequest(std::string_view request) {
    std::unique_lock lock(m_mutex);
    if (request.find("CreateItem ") == std::string_view::npos || --m_left != 0) return {};
    m_silent = true;
    m_woken.wait(lock, [this] { return !m_silent; });
    return {test_support::Mishap::kCutBeforeRequest};
  }

  std::mutex m_mutex;
  std::condition_variable m_woken;
  int m_left = 0;
  bool m_silent = false;
  const Mailbox m_mailbox;
  const FaultProxy m_proxy{std::stoi(m_mailbox.Port()),
                           [this](std::string_view request) { return AtRequest(request); }};
};

TEST_F(Migration, AStopIsHeardWhileTheServerIsSilentAndSoIsATakeOver) {
  const Generated mails = WriteMails(folder, 20);
  SilentServer server(folder);
  const std::vector<std::string> arguments = ServerArguments(folder, server.Port());
  const auto runIntoSilence = [&](std::vector<std::string> more = {}) {
    more.insert(more.begin(), arguments.begin(), arguments.end());
    server.FallSilent(3);
    Program tarny("tarny", more, folder.Path());
    EXPECT_TRUE(Await(tarny, [&] { return server.IsSilent(); })) << tarny.Err();
    return tarny;
  };
  // Items that were given up for a stop, and not since the server had been silent for long.
  const auto givenUp = [&] {
    return test_support::CountOf(test_support::ReadAll(folder.File("run/4LogFile.txt")),
                                 "had given no answer when the end was asked for");
  };
  Program stopped = runIntoSilence();
  stopped.Signal(SIGTERM);
  const nlohmann::json summary = SummaryOf(stopped.Wait(), 1);
  EXPECT_EQ(summary["stopped"], "asked to stop");
  EXPECT_EQ(summary["failed"], 0);
  EXPECT_FALSE(EngineWorks());
  EXPECT_EQ(givenUp(), 1u);

  server.Wake();
  Program ended = runIntoSilence({"--as-is"});
  ended.Signal(SIGINT);
  const auto tells = [&] { return ended.Err().find("once more ends") != std::string::npos; };
  EXPECT_TRUE(Await(ended, tells));
  ended.Signal(SIGINT);
  ended.Wait();
  while (EngineWorks()) {  // one that outlives a second request waits for its server for long
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  server.Wake();
  Program killed = runIntoSilence();
  killed.Signal(SIGKILL);
  killed.Wait();
  const std::size_t before = givenUp();
  Program next("tarny", arguments, folder.Path());
  EXPECT_TRUE(Await(next, [&] { return !EngineWorks(); }));
  EXPECT_EQ(givenUp(), before + 1);
  server.Wake();
  SummaryOf(next.Wait());
  EXPECT_TRUE(Arrived() == mails.expected);
}

// What stands in front of the service says that it is down, or a single answer is bad.
TEST_F(Migration, AnswersOfNobodysAndBrokenOnesFailNothing) {
  const Generated mails = WriteMails(folder, 60);
  const Mailbox mailbox(folder.Path(), {});
  const std::map<int, std::string> orders = {// by the number of the save that meets them
                                             {5, "404:2"},
                                             {15, "405:1"},
                                             {25, "broken:3"},
                                             {35, "soap:ErrorInternalServerError:2"},
                                             {45, "404:1\n400:1\ndrop-saved:1"}};
  const auto fail = [&](int number) {
    const auto order = orders.find(number);
    if (order == orders.end()) return;
    const std::string url = mailbox.Url() + "/faults";
    EXPECT_EQ(mailbox_test::Send({.url = url, .body = order->second}).status, 204);
  };
  const FaultProxy proxy(std::stoi(mailbox.Port()), AtEachSave(fail));
  const Result result = Tarny(ServerArguments(folder, proxy.Port()));
  EXPECT_EQ(SummaryOf(result)["failed"], 0) << result.err;
  EXPECT_TRUE(Arrived() == mails.expected);
}

TEST_F(Migration, TheTokenRouteFillsTheMailboxNamed) {
  const Generated mails = WriteMails(folder, 8);
  const Server server(folder);
  const std::string secret = folder.File("right");
  SummaryOf(Tarny(
      server.Arguments({"--tenant", "contoso", "--client", "app", "--client-secret-file", secret,
                        "--mailbox", "ann@example.org", "--authority-url", server.Url()})));
  EXPECT_TRUE(Arrived() == mails.expected);
  EXPECT_THAT(Tarny({"ledger", folder.File("run/SQLLiteNew.db"), "--json"}).out,
              HasSubstr("ann@example.org"));
}

constexpr int kSampleMails = 44;

// The number before the subject, in what `ls --items` prints.
std::string ItemNumber(const std::string& list, const std::string& subject) {
  const std::size_t start = list.rfind('#', list.find(subject)) + 1;
  return list.substr(start, list.find(' ', start) - start);
}

TEST_F(Migration, TheSamplesArriveAndCanBeShownAndExported) {
  std::filesystem::copy(TARNY_SOURCE "/samples/mail", folder.File("source"),
                        std::filesystem::copy_options::recursive);
  EXPECT_EQ(SummaryOf(Migrate(folder))["sent"], kSampleMails);
  const std::string mailbox = folder.File("mailbox");
  const Result list = Tarny({"mailbox", "ls", "--data", mailbox, "--items"});
  EXPECT_EQ(list.status, 0) << list.err;
  ASSERT_THAT(list.out, HasSubstr("Welcome on board"));
  const std::string original = folder.File("source/01 Welcome on board.eml");
  std::vector<std::string> show = {"mailbox", "show", "--data", mailbox,
                                   ItemNumber(list.out, "Welcome on board")};
  const std::string shown = Tarny(show).out;
  EXPECT_THAT(shown, HasSubstr("Subject: Welcome on board"));
  EXPECT_EQ(shown, Tarny({"email", original}).out);
  show.push_back("--source");
  EXPECT_EQ(Tarny(show).out, test_support::ReadAll(original));
  const Result saved = Tarny({"mailbox", "export", "--data", mailbox, folder.File("out")});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_FALSE(std::filesystem::exists(folder.File("mailbox/mailbox.db-wal")));
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.File("out"))) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  EXPECT_EQ(files, kSampleMails);
}

TEST(Tarny, BadUsageIsExitCodeTwoAndSaysWhatWasWrong) {
  const TemporaryFolder folder;
  const std::string source = folder.Write("source/1.eml", "Subject: x\r\n\r\n");
  const std::string run = folder.File("run");
  const std::string missing = folder.File("missing");
  const std::string url = "https://127.0.0.1:1/";
  struct Case {
    std::vector<std::string> arguments;
    std::string begins;
  };
  const std::vector<Case> cases = {
      {{}, "usage: tarny SUBCOMMAND"},
      {{"fly"}, "tarny: there is no subcommand 'fly'"},
      {{"migrate"}, "tarny migrate: SOURCE is required"},
      {{"migrate", "--frob=secret"}, "tarny migrate: there is no option --frob\n"},
      {{"migrate", source, "--to"}, "tarny migrate: --to: "},
      {{"migrate", source, "--to", url, "--target", "moon"}, "tarny migrate: --target: moon"},
      {{"migrate", source, "--to", "nowhere", "--run", run}, "tarny migrate: --to is"},
      {{"migrate", source, "--to", "local:" + folder.File("m")}, "tarny migrate: --run is needed"},
      {{"migrate", source, "--to", url, "--run", run}, "tarny migrate: --user is needed"},
      {{"migrate", folder.Path(), "--to", url, "--run", run}, "tarny migrate: --run: " + run},
      {{"migrate", source, "--to", "local:" + source + "/m", "--run", run},
       "tarny migrate: --to: " + source + "/m lies in the source"},
      {{"migrate", source, "--to", "local:" + run + "/", "--run", run},
       "tarny migrate: --run: " + run},
      {{"migrate", source, "--to", "https://u:secret@host/", "--run", run},
       "tarny migrate: --to: "},
      {{"migrate", source, "--to", url, "--run", run, "--tenant", "t", "--user", "u"},
       "tarny migrate: --user excludes --tenant"},
      {{"migrate", source, "--to", "local:" + folder.File("m"), "--run", run, "--insecure"},
       "tarny migrate: --insecure has no meaning"},
      {{"migrate", source, "--to", url, "--run", run, "--proxy", "http://u:secret@host:1"},
       "tarny migrate: --proxy: "},
      {{"migrate", source, "--to", url, "--run", run, "--patience", "soon"},
       "tarny migrate: --patience: "},
      {{"verify"}, "tarny verify: SOURCE is required"},
      {{"mailbox"}, "tarny mailbox: A subcommand is required"},
      {{"mailbox", "fly"}, "tarny mailbox: unexpected argument 'fly'"},
      {{"mailbox", "ls", "--frob"}, "tarny mailbox: there is no option --frob"},
      {{"mailbox", "show", "x", "--data", run}, "tarny mailbox: "},
      {{"mailbox", "show", "1", "--json", "--source", "--data", folder.Path()}, "tarny mailbox: "},
      {{"item", "--frob"}, "tarny item: there is no option --frob"},
      {{"convert", "--frob"}, "tarny convert: there is no option --frob"},
      {{"convert", "--from", "x-none", "--to", "utf-8"}, "tarny convert: the charset 'x-none'"}};
  for (const Case& wrong : cases) {
    const Result result = RunProgram("tarny", wrong.arguments, folder.Path());
    EXPECT_EQ(result.status, 2) << wrong.begins;
    EXPECT_THAT(result.err, testing::StartsWith(wrong.begins));
    EXPECT_THAT(result.err, testing::Not(HasSubstr("secret")));
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(run));
}

}  // namespace
}  // namespace system_test
