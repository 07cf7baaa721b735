#include <fcntl.h>
#include <sys/file.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mailboxd/store/MailContent.h"
#include "mailboxd/store/Store.h"
#include "platform/UniqueFd.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/system/Programs.h"

// The way of mail through the real programs: tarny, the engine and mailboxd as processes.
namespace system_test {
namespace {

using test_support::TemporaryFolder;

// Waits for something that must come; false after a minute.
bool Await(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int Total(const Contents& contents) {
  int total = 0;
  for (const auto& [mail, times] : contents) total += times;
  return total;
}

TEST(Migration, ThreeHundredMailsArriveOnceByteForByteAndNothingIsSentTwice) {
  const TemporaryFolder folder;
  const Generated mails = WriteMails(folder, 300);
  const Result first = Migrate(folder);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(nlohmann::json::parse(first.out)["sent"], mails.count);
  const Contents contents = ContentsOf(folder.File("mailbox"));
  EXPECT_TRUE(contents == mails.expected) << "not what was sent";
  EXPECT_TRUE(EnginesOf(folder.File("run")).empty());

  const Result second = Migrate(folder);
  ASSERT_EQ(second.status, 0) << second.err;
  const nlohmann::json summary = nlohmann::json::parse(second.out);
  EXPECT_EQ(summary["sent"], 0);
  EXPECT_EQ(summary["there_already"], mails.count);
  EXPECT_EQ(Total(ContentsOf(folder.File("mailbox"))), mails.count);

  // Even a journal that is lost sends nothing twice: the ledger knows the mails.
  for (const char* name : {"journal.db", "journal.db-wal", "journal.db-shm"}) {
    std::filesystem::remove(folder.File("run/" + std::string(name)));
  }
  const Result third = Migrate(folder);
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(nlohmann::json::parse(third.out)["sent"], 0);
  EXPECT_EQ(Total(ContentsOf(folder.File("mailbox"))), mails.count);
}

TEST(Migration, FromMimeTheDescriptorCarriesSubjectAndAddresses) {
  const TemporaryFolder folder;
  std::filesystem::create_directory(folder.File("source"));
  folder.Write("source/a.eml",
               "From: =?utf-8?Q?Ott,_J=C3=BCrgen?= <j@x.example>\r\n"
               "To: a@x.example, B <b@x.example>\r\nSubject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n\r\nx");
  ASSERT_EQ(Migrate(folder, {"--from-mime"}).status, 0);
  mailbox::Store store(folder.File("mailbox/mailbox.db"), mailbox::Store::Mode::kReadOnly);
  const auto item = store.Item(1);
  ASSERT_TRUE(item && item->from);
  EXPECT_EQ(item->subject,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(item->from->name + "|" + item->from->address, "Ott, J\xC3\xBCrgen|j@x.example");
  ASSERT_EQ(item->to.size(), 2u);
  EXPECT_EQ(item->to[0].name + "|" + item->to[0].address, "|a@x.example");
  EXPECT_EQ(item->to[1].name + "|" + item->to[1].address, "B|b@x.example");
}

// Mails whose header ends, or is written, as few do.
TEST(Migration, OddMailsArriveReadable) {
  const TemporaryFolder folder;
  std::filesystem::create_directory(folder.File("source"));
  const std::string text =
      "Message-ID: <u@x.example>\r\nSubject: wide\r\nContent-Type: text/plain; "
      "charset=utf-16\r\n\r\n";
  std::string wide = "\xFF\xFE";
  for (const char c : text) wide += std::string{c, '\0'};
  folder.Write("source/wide.eml", wide + std::string("\x9A\x1E\r\0\n\0", 6));
  folder.Write("source/cr.eml", "Message-ID: <c@x.example>\rSubject: lone\r\rDate: in the body\r");
  folder.Write("source/mbox.eml", "From x\n\nMessage-ID: <m@x.example>\nSubject: behind\n\nbody\n");
  const Result result = Migrate(folder, {"--from-mime"});
  ASSERT_EQ(result.status, 0) << result.err;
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

TEST(Migration, AnEngineThatOutlivedItsDriverIsClosedAndTakenOver) {
  const TemporaryFolder folder;
  const Generated mails = WriteMails(folder, 60);
  Program tarny("tarny", MigrateArguments(folder), folder.Path());
  ASSERT_TRUE(Await([&] { return !EnginesOf(folder.File("run")).empty(); }));
  const std::vector<pid_t> before = EnginesOf(folder.File("run"));
  tarny.Signal(SIGKILL);
  tarny.Wait();
  const Result result = Migrate(folder);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(EnginesOf(folder.File("run")).empty());
  EXPECT_EQ(ContentsOf(folder.File("mailbox")).size(), mails.expected.size());
}

TEST(Migration, ARequestToStopEndsAfterTheItemAndALaterRunGoesOn) {
  const TemporaryFolder folder;
  const Generated mails = WriteMails(folder, 80);
  Program tarny("tarny", MigrateArguments(folder), folder.Path());
  ASSERT_TRUE(Await([&] { return std::filesystem::exists(folder.File("run/StatusLog.txt")); }));
  tarny.Signal(SIGINT);
  const Result stopped = tarny.Wait();
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.err.find("Stopped early: asked to stop"), std::string::npos) << stopped.err;
  EXPECT_TRUE(EnginesOf(folder.File("run")).empty());
  const Result result = Migrate(folder);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(ContentsOf(folder.File("mailbox")) == mails.expected);
}

TEST(Migration, ARunFolderBelongsToOneSourceOneTargetAndOneDriver) {
  const TemporaryFolder folder;
  WriteMails(folder, 2);
  ASSERT_EQ(Migrate(folder).status, 0);
  folder.Write("other/1.eml", "Subject: x\r\n\r\n");
  const std::string to = "local:" + folder.File("mailbox");
  Result result = RunProgram(
      "tarny", {"migrate", folder.File("other"), "--to", to, "--run", folder.File("run")},
      folder.Path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("other sources"), std::string::npos) << result.err;
  result = RunProgram(
      "tarny", {"migrate", folder.File("source"), "--to", to + "2", "--run", folder.File("run")},
      folder.Path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("another target"), std::string::npos) << result.err;

  const platform::UniqueFd driver(open(folder.File("run/driver").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(flock(driver.Get(), LOCK_EX | LOCK_NB), 0);
  result = Migrate(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("another tarny works in"), std::string::npos) << result.err;
}

TEST(Migration, ALocalMailboxThatIsServedByAnotherIsRefusedByName) {
  const TemporaryFolder folder;
  WriteMails(folder, 1);
  const Mailbox mailbox(folder.Path(), {"--https"});
  const Result result = Migrate(folder);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(folder.File("mailbox")), std::string::npos) << result.err;
}

// A server of its own with users, and the arguments to reach it.
class Server {
 public:
  explicit Server(const TemporaryFolder& folder, std::vector<std::string> more = {})
      : m_folder(folder) {
    folder.Write("right", "right password\n");
    folder.Write("wrong", "wrong password\n");
    m_options = {"--https", "--user", "tom@example.org", "--password-file", folder.File("right")};
    m_options.insert(m_options.end(), more.begin(), more.end());
    m_mailbox = std::make_unique<Mailbox>(folder.Path(), m_options);
    m_port = m_mailbox->Port();
  }
  void Kill() { m_mailbox->Kill(); }
  void Restart() {
    m_mailbox.reset();
    std::vector<std::string> options = m_options;
    options.insert(options.end(), {"--port", m_port});
    m_mailbox = std::make_unique<Mailbox>(m_folder.Path(), options);
  }
  std::string Url() const { return "https://127.0.0.1:" + m_port; }
  std::vector<std::string> Arguments(const std::string& password) const {
    return {"migrate",
            m_folder.File("source"),
            "--to",
            Url() + "/EWS/Exchange.asmx",
            "--run",
            m_folder.File("run"),
            "--user",
            "tom@example.org",
            "--password-file",
            m_folder.File(password),
            "--ca-file",
            m_folder.File("mailbox/certificate.pem"),
            "--json"};
  }

 private:
  const TemporaryFolder& m_folder;
  std::vector<std::string> m_options;
  std::unique_ptr<Mailbox> m_mailbox;
  std::string m_port;
};

TEST(Migration, AWrongPasswordIsToldAndALaterRunCompletes) {
  const TemporaryFolder folder;
  const Generated mails = WriteMails(folder, 5);
  const Server server(folder);
  const Result wrong = RunProgram("tarny", server.Arguments("wrong"), folder.Path());
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("cannot log on to the mailbox of tom@example.org"), std::string::npos)
      << wrong.err;
  EXPECT_NE(wrong.err.find("401"), std::string::npos) << wrong.err;
  const Result right = RunProgram("tarny", server.Arguments("right"), folder.Path());
  EXPECT_EQ(right.status, 0) << right.err;
  EXPECT_TRUE(ContentsOf(folder.File("mailbox")) == mails.expected);
}

TEST(Migration, AServerThatIsDownIsTold) {
  const TemporaryFolder folder;
  WriteMails(folder, 2);
  Server server(folder);
  server.Kill();
  const Result result = RunProgram("tarny", server.Arguments("right"), folder.Path());
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("cannot log on to"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("127.0.0.1"), std::string::npos) << result.err;
}

TEST(Migration, AServerGoneInTheMiddleStopsTheRunAndALaterRunCompletes) {
  const TemporaryFolder folder;
  const Generated mails = WriteMails(folder, 120);
  Server server(folder);
  Program tarny("tarny", server.Arguments("right"), folder.Path());
  ASSERT_TRUE(Await([&] { return std::filesystem::exists(folder.File("run/StatusLog.txt")); }));
  server.Kill();
  const Result cut = tarny.Wait();
  EXPECT_EQ(cut.status, 1);
  const nlohmann::json summary = nlohmann::json::parse(cut.out);
  EXPECT_NE(summary["stopped"].get<std::string>().find("20 items in a row failed"),
            std::string::npos)
      << cut.err;
  server.Restart();
  const Result result = RunProgram("tarny", server.Arguments("right"), folder.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  const Contents contents = ContentsOf(folder.File("mailbox"));
  EXPECT_EQ(contents.size(), mails.expected.size());
  EXPECT_LE(Total(contents), mails.count + 1);  // at most the item in work stands twice
}

TEST(Migration, TheTokenRouteFillsTheMailboxNamed) {
  const TemporaryFolder folder;
  const Generated mails = WriteMails(folder, 8);
  const Server server(folder);
  const std::vector<std::string> arguments = {"migrate",
                                              folder.File("source"),
                                              "--to",
                                              server.Url() + "/EWS/Exchange.asmx",
                                              "--run",
                                              folder.File("run"),
                                              "--tenant",
                                              "contoso",
                                              "--client",
                                              "app",
                                              "--client-secret-file",
                                              folder.File("right"),
                                              "--mailbox",
                                              "ann@example.org",
                                              "--ca-file",
                                              folder.File("mailbox/certificate.pem"),
                                              "--authority-url",
                                              server.Url()};
  const Result result = RunProgram("tarny", arguments, folder.Path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(ContentsOf(folder.File("mailbox")) == mails.expected);
  const Result ledger =
      RunProgram("tarny", {"ledger", folder.File("run/SQLLiteNew.db"), "--json"}, folder.Path());
  EXPECT_NE(ledger.out.find("ann@example.org"), std::string::npos) << ledger.out;
}

constexpr int kSampleMails = 44;

// The number before the subject, in what `ls --items` prints.
std::string ItemNumber(const std::string& list, const std::string& subject) {
  const std::size_t start = list.rfind('#', list.find(subject)) + 1;
  return list.substr(start, list.find(' ', start) - start);
}

TEST(Migration, TheSamplesArriveAndCanBeShownAndExported) {
  const TemporaryFolder folder;
  std::filesystem::copy(TARNY_SOURCE "/samples/mail", folder.File("source"),
                        std::filesystem::copy_options::recursive);
  const Result result = Migrate(folder);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(nlohmann::json::parse(result.out)["sent"], kSampleMails);
  const Result list = RunProgram(
      "tarny", {"mailbox", "ls", "--data", folder.File("mailbox"), "--items"}, folder.Path());
  EXPECT_EQ(list.status, 0) << list.err;
  ASSERT_NE(list.out.find("Welcome on board"), std::string::npos) << list.out;
  const std::string original = folder.File("source/01 Welcome on board.eml");
  std::vector<std::string> show = {"mailbox", "show", "--data", folder.File("mailbox"),
                                   ItemNumber(list.out, "Welcome on board")};
  const std::string shown = RunProgram("tarny", show, folder.Path()).out;
  EXPECT_NE(shown.find("Subject: Welcome on board"), std::string::npos) << shown;
  EXPECT_EQ(shown, RunProgram("tarny", {"email", original}, folder.Path()).out);
  show.push_back("--source");
  EXPECT_EQ(RunProgram("tarny", show, folder.Path()).out, test_support::ReadAll(original));
  const Result saved = RunProgram(
      "tarny", {"mailbox", "export", "--data", folder.File("mailbox"), folder.File("out")},
      folder.Path());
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
      {{"migrate", source, "--to", "https://u:secret@host/", "--run", run},
       "tarny migrate: --to: "},
      {{"migrate", source, "--to", url, "--run", run, "--tenant", "t", "--user", "u"},
       "tarny migrate: --user excludes --tenant"},
      {{"migrate", source, "--to", "local:" + folder.File("m"), "--run", run, "--insecure"},
       "tarny migrate: --insecure has no meaning"},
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
    EXPECT_TRUE(result.err.starts_with(wrong.begins)) << wrong.begins << " | " << result.err;
    EXPECT_EQ(result.err.find("secret"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(run));
}

}  // namespace
}  // namespace system_test
