/*
 * Runs ravelto's configuration apply on bundles built in a temporary folder and compares php.ini,
 * my.ini, httpd.conf and the files it includes byte for byte with what they must become. The apply
 * has two stages, which the tests call together through ApplyConfiguration or one by one:
 * PlanConfiguration reads the files and works out new bytes, a list of changes and names for
 * copies, then WritePlan writes them or puts them back. Outside facts come from FakeApplySystem,
 * and RecordingReport keeps the callbacks in order, so a test can check what was told as well as
 * what was written. Later parts add random bundles checked against an independent replay of the
 * list, reading back by the real servers where they are installed, injected write faults with
 * rollback, and the choice of a copy's name from ravelto's own log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "configurator/ravelto_logic.h"
#include "configurator/relocation.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/lines.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/unicode.h"
#include "support/random_profile.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using test::TempDir;

// --- the apply -----------------------------------------------------------------------------------

class RecordingReport : public ApplyReport {
 public:
  // Each callback becomes one string with a prefix for its kind, all in one vector, so a single
  // comparison checks the kinds, their texts, their number and their order. Events from several
  // applies in one test pile up here, since nothing clears them.
  void MissingFile(const std::string& fullPath) override {
    events.push_back("missing " + fullPath);
  }
  void Refused(const std::string& message) override { events.push_back("refused " + message); }
  void Completed() override { events.push_back("completed"); }
  std::vector<std::string> events;
};

// The facts as a test sets them; the short name the same for whatever folder is asked.
class FakeApplySystem : public ApplySystem {
 public:
  // The folder asked for is logged as well as answered, which lets a test prove that the facts are
  // requested for the bundle's real folder and not for the folder it is said to live in.
  ServerFacts FactsOf(const std::string& appDir) const override {
    factsAskedFor.push_back(appDir);
    return facts;
  }
  // An empty answer stands for a folder without a short name. That is what a test gets unless it
  // sets shortPath, and it matters for a folder with ";" in it, which is then refused.
  std::string ShortPathOf(const std::string& path) const override {
    shortNameAskedFor.push_back(path);
    return shortPath;
  }

  // Set by a test before it applies or plans; a test that leaves them alone works with plain ASCII
  // folders, whose bytes are the same in UTF-8 and in code page 1251.
  ServerFacts facts;
  std::string shortPath;
  // Mutable because the interface's methods are const, yet the calls have to be logged.
  mutable std::vector<std::string> factsAskedFor;
  mutable std::vector<std::string> shortNameAskedFor;
};

// The commented session.save_path stands right above the live one and must stay as it is, as must
// memory_limit and session.use_cookies. Both live keys have blanks around "=" and quotes, which
// the results below keep. The breaks are CRLF here and LF in my.ini, so a write that forced one
// kind of break would show.
constexpr char kPhpIni[] =
    "[PHP]\r\n"
    "; Temporary directory for HTTP uploaded files\r\n"
    "upload_tmp_dir = \"C:\\old\\tmp\"\r\n"
    "memory_limit = 128M\r\n"
    "\r\n"
    "[Session]\r\n"
    ";session.save_path = \"/tmp\"\r\n"
    "session.save_path = \"C:\\old\\sessions\"\r\n"
    "session.use_cookies = 1\r\n";

// [mysqld] has a basedir but no tmpdir and no socket, so an apply has to change one line there and
// add two. The socket of [client] exists and is changed in place; the ports are neighbours that
// must not move or change.
constexpr char kMyIni[] =
    "[client]\n"
    "port=3306\n"
    "socket=/old/mysql.sock\n"
    "\n"
    "[mysqld]\n"
    "port=3306\n"
    "basedir=/old/mysql\n";

// ServerRoot is the one line here that an apply changes, and its argument is quoted before and
// after.
constexpr char kHttpdConf[] =
    "# Apache\r\n"
    "ServerRoot \"/old\"\r\n"
    "Listen 80\r\n";

// One set of expected bytes for the three files, used both as a test parameter, where the style
// says how to apply, and as a plain bundle of texts for ExpectFiles.
struct ApplyCase {
  PathStyle style;
  const char* phpIni;
  const char* myIni;
  const char* httpdConf;
};

const ApplyCase kUnixResult{PathStyle::Unix,
                            "[PHP]\r\n"
                            "; Temporary directory for HTTP uploaded files\r\n"
                            "upload_tmp_dir = \"/srv/temp/files\"\r\n"
                            "memory_limit = 128M\r\n"
                            "\r\n"
                            "[Session]\r\n"
                            ";session.save_path = \"/tmp\"\r\n"
                            "session.save_path = \"/srv/temp/sessions\"\r\n"
                            "session.use_cookies = 1\r\n",
                            "[client]\n"
                            "port=3306\n"
                            "socket=/srv/temp/mysql.sock\n"
                            "\n"
                            "[mysqld]\n"
                            "port=3306\n"
                            "basedir=/srv/mysql\n"
                            "tmpdir=/srv/temp/mysql\n"
                            "socket=/srv/temp/mysql.sock\n",
                            "# Apache\r\n"
                            "ServerRoot \"/srv\"\r\n"
                            "Listen 80\r\n"};

// Four backslashes in these literals are two in the file: php.ini and my.ini take the path with
// its separators doubled, as in C:\\srv\\mysql. ServerRoot takes the same base with forward
// slashes instead, C:/srv, so one base has two spellings within a single apply.
const ApplyCase kWindowsResult{PathStyle::Windows,
                               "[PHP]\r\n"
                               "; Temporary directory for HTTP uploaded files\r\n"
                               "upload_tmp_dir = \"C:\\\\srv\\\\temp\\\\files\"\r\n"
                               "memory_limit = 128M\r\n"
                               "\r\n"
                               "[Session]\r\n"
                               ";session.save_path = \"/tmp\"\r\n"
                               "session.save_path = \"C:\\\\srv\\\\temp\\\\sessions\"\r\n"
                               "session.use_cookies = 1\r\n",
                               "[client]\n"
                               "port=3306\n"
                               "socket=C:\\\\srv\\\\temp\\\\mysql.sock\n"
                               "\n"
                               "[mysqld]\n"
                               "port=3306\n"
                               "basedir=C:\\\\srv\\\\mysql\n"
                               "tmpdir=C:\\\\srv\\\\temp\\\\mysql\n"
                               "socket=C:\\\\srv\\\\temp\\\\mysql.sock\n",
                               "# Apache\r\n"
                               "ServerRoot \"C:/srv\"\r\n"
                               "Listen 80\r\n"};

// A bundle in a temporary folder with a faked system and a recorded report. The folder the files
// are in and the folder the written values name are separate inputs, so the expected bytes can be
// constants although the temporary path differs from run to run.
class ApplyTest : public ::testing::Test {
 protected:
  // A flag set to false leaves out the file but still makes its folder, so the file alone is what
  // the apply misses. Parents are made before the folders inside them. A test that needs other
  // contents calls this first and then writes over the files it cares about.
  void MakeBundle(bool php = true, bool my = true, bool httpd = true) {
    dir.MakeDir("php");
    dir.MakeDir("mysql");
    dir.MakeDir("apache");
    dir.MakeDir("apache\\conf");
    if (php) dir.Write("php\\php.ini", kPhpIni);
    if (my) dir.Write("mysql\\my.ini", kMyIni);
    if (httpd) dir.Write("apache\\conf\\httpd.conf", kHttpdConf);
  }
  // The bundle is said to live in C:\srv; the files are wherever the test folder is.
  void Apply(PathStyle style) {
    // The first argument says where to read and write, the second which path goes into the files.
    // DeriveBaseDir must get the same style as the apply, or the base's separators and drive would
    // not match the way the values are written.
    ApplyConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", style), style, system, report);
  }
  // Compares whole files, so a changed break, a lost comment or an extra line fails as surely as a
  // wrong value. The style in the case is not looked at.
  void ExpectFiles(const ApplyCase& c) {
    EXPECT_EQ(dir.Read("php\\php.ini"), c.phpIni);
    EXPECT_EQ(dir.Read("mysql\\my.ini"), c.myIni);
    EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf"), c.httpdConf);
  }
  // The style is a filler, as ExpectFiles compares the three texts and nothing else. This fits
  // just those tests that left MakeBundle's files in place.
  void ExpectOriginalFiles() {
    ExpectFiles(ApplyCase{PathStyle::Unix, kPhpIni, kMyIni, kHttpdConf});
  }

  TempDir dir;
  FakeApplySystem system;
  // Lives as long as the test, so two applies in one test leave two "completed" events.
  RecordingReport report;
};

class ApplyStyleTest : public ApplyTest, public ::testing::WithParamInterface<ApplyCase> {};

// The whole event list is compared: one "completed" and nothing else means no file was reported as
// missing, no refusal came and the completion was not told twice.
TEST_P(ApplyStyleTest, WritesEveryKeyAndLineAndCompletes) {
  MakeBundle();
  Apply(GetParam().style);
  ExpectFiles(GetParam());
  EXPECT_EQ(report.events, std::vector<std::string>{"completed"});
}

// The first apply adds tmpdir and socket to [mysqld]. The second has to find those lines and leave
// them, where a write that appended without looking would give the group a second pair.
TEST_P(ApplyStyleTest, SecondApplyInTheSameStyleChangesNothing) {
  MakeBundle();
  Apply(GetParam().style);
  Apply(GetParam().style);
  ExpectFiles(GetParam());
}

// A parameter's name may hold letters, digits and underscores and must be unique in the suite,
// hence a name made from the style.
INSTANTIATE_TEST_SUITE_P(Styles, ApplyStyleTest, ::testing::Values(kUnixResult, kWindowsResult),
                         [](const auto& info) {
                           return info.param.style == PathStyle::Unix ? "Unix" : "Windows";
                         });

// The first apply leaves its own values behind as the old ones, "/srv/temp/files" for instance.
// The result must equal a Windows apply on the untouched bundle, so each of them is replaced in
// place and none stays beside the new value.
TEST_F(ApplyTest, UnixThenWindowsLeavesOnlyWindowsValues) {
  MakeBundle();
  Apply(PathStyle::Unix);
  Apply(PathStyle::Windows);
  ExpectFiles(kWindowsResult);
}

// PHP and MySQL read the last of repeated keys and sections; a folder with "&" needs quotes.
TEST_F(ApplyTest, EveryOccurrenceTakesTheValueQuotedWhereNeeded) {
  // httpd.conf stays as MakeBundle wrote it, which lets the apply end in "completed"; the two
  // profiles are overwritten below.
  MakeBundle();
  // Besides both lines under the first [PHP] and the one under the second, the key in [other]
  // changes too. The lines under [PATH=/x] and [host=dev.local] stay, because PHP applies such
  // sections to one folder or one host and not to the whole server.
  dir.Write("php\\php.ini",
            "[PHP]\nupload_tmp_dir=/a\nupload_tmp_dir=/b\n[Session]\nsession.save_path=/s\n"
            "[PHP]\nupload_tmp_dir=/c\n[other]\nupload_tmp_dir=/d\n[PATH=/x]\nupload_tmp_dir=/e\n"
            "[host=dev.local]\nupload_tmp_dir=/f\n");
  // The keys that are absent go into the first [mysqld], after its basedir. The second [mysqld]
  // has its basedir changed but gets no tmpdir or socket, so the result holds one of each.
  // [client] has no socket and gets it after port.
  dir.Write("mysql\\my.ini", "[mysqld]\nbasedir=/a\n[client]\nport=1\n[mysqld]\nbasedir=/b\n");
  ApplyConfiguration(dir.Dir(), DeriveBaseDir("C:\\a&b\\", PathStyle::Unix), PathStyle::Unix,
                     system, report);
  // None of the old values had quotes. The new ones get them because of the "&" in /a&b.
  EXPECT_EQ(dir.Read("php\\php.ini"),
            "[PHP]\nupload_tmp_dir=\"/a&b/temp/files\"\nupload_tmp_dir=\"/a&b/temp/files\"\n"
            "[Session]\nsession.save_path=\"/a&b/temp/sessions\"\n"
            "[PHP]\nupload_tmp_dir=\"/a&b/temp/files\"\n[other]\nupload_tmp_dir=\"/a&b/temp/files\"\n"
            "[PATH=/x]\nupload_tmp_dir=/e\n[host=dev.local]\nupload_tmp_dir=/f\n");
  EXPECT_EQ(dir.Read("mysql\\my.ini"),
            "[mysqld]\nbasedir=\"/a&b/mysql\"\ntmpdir=\"/a&b/temp/mysql\"\n"
            "socket=\"/a&b/temp/mysql.sock\"\n[client]\nport=1\nsocket=\"/a&b/temp/mysql.sock\"\n"
            "[mysqld]\nbasedir=\"/a&b/mysql\"\n");
  EXPECT_EQ(report.events, std::vector<std::string>{"completed"});
}

// A bundle moved from C:\old\tw: every occurrence in php.ini, my.ini, httpd.conf and the files
// it includes takes the new folder; each changed file keeps its previous content beside it.
TEST_F(ApplyTest, AMovedBundleRelocatesEveryPathAndListsEachChange) {
  // MakeBundle is called for its folders; the three main files are all rewritten below with paths
  // under C:\old\tw.
  MakeBundle();
  dir.MakeDir("conf");
  dir.MakeDir("conf\\extra");
  // The third line names C:/old/tw2, which begins with the same characters as the previous folder
  // but is another folder, so it has to survive. The expectation further down replaces
  // "C:/old/tw/" with its closing slash for that reason.
  const std::string vhosts =
      "DocumentRoot \"C:/old/tw/vhosts/site1/www\"\n<Directory \"C:/old/tw/vhosts/site1/www\">\n"
      "ErrorLog \"C:/old/tw2/logs/x.log\"\n";
  dir.Write("conf\\extra\\httpd-vhosts.conf", vhosts);
  // It lies beside the included file and holds the previous folder, but its name does not match
  // *.conf, so it is not part of the configuration and must keep its text.
  dir.Write("conf\\extra\\skipped.txt", "C:/old/tw/x\n");
  // Three kinds of include: a pattern relative to the bundle, a pattern for a folder that does not
  // exist and must not stop the plan, and an absolute path under the previous root, where nothing
  // is any more.
  dir.Write("apache\\conf\\httpd.conf",
            "ServerRoot \"C:/old/tw\"\nInclude conf/extra/*.conf\nIncludeOptional ../outside/*.conf\n"
            "Include \"C:/old/tw/more\"\n");
  // A folder under the previous root is followed at its place under the new one, whole.
  dir.MakeDir("more");
  // The included folder holds no file directly, just a folder with a file without an extension.
  // Finding it takes a walk through subfolders that does not filter by name.
  dir.MakeDir("more\\deeper");
  dir.Write("more\\deeper\\alias", "Alias /x C:\\old\\tw\\x\n");
  // Here the previous folder also stands in the middle of a value, after ".;", so relocation has
  // to look inside values and not just at their beginning. Neither key is one that the apply sets
  // itself.
  dir.Write("php\\php.ini", "[PHP]\r\nextension_dir = \"C:\\old\\tw\\php\\ext\"\r\n"
                           "include_path = \".;C:\\old\\tw\\php\\pear\"\r\n");
  // The same folder in its third spelling, with doubled backslashes. What replaces it must be
  // doubled as well, which the check of datadir below builds with ReplaceAll.
  dir.Write("mysql\\my.ini", "[mysqld]\ndatadir = C:\\\\old\\\\tw\\\\mysql\\\\data\n");
  const ApplyPlan plan =
      PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix, system);
  // Natively the folder has no drive: each occurrence takes it drive-relative in its spelling.
  const std::string root = ReplaceAll(plan.newRoot, "/", "\\");
  // A refused plan has nothing to write, so the rest of the test makes sense just for a plan
  // without a refusal.
  ASSERT_TRUE(plan.refusal.empty());
  // The previous folder is taken from ServerRoot, which is the reason httpd.conf matters so much
  // to a move: once that line is overwritten, the old place is no longer recorded there.
  EXPECT_EQ(plan.oldRoot, "C:/old/tw");
  const std::string list = ChangeListText(plan);
  // An entry reads: file, line number, old text, arrow, new text, with the file named relative to
  // the bundle. The list is taken before WritePlan, so it comes from the plan alone and can be
  // shown before a file is touched.
  EXPECT_NE(list.find("php\\php.ini, строка 2: extension_dir = \"C:\\old\\tw\\php\\ext\" → "
                      "extension_dir = \"" + root + "\\php\\ext\""), std::string::npos) << list;
  EXPECT_NE(list.find("conf\\extra\\httpd-vhosts.conf, строка 2: "), std::string::npos) << list;
  WritePlan(plan, report);
  EXPECT_EQ(report.events, std::vector<std::string>{"completed"});
  const std::string forward = ReplaceAll(root, "\\", "/");
  // The expected text is made from the original by one replacement, so it also proves that the
  // ErrorLog line under tw2 and the closing ">" of the Directory line stayed.
  EXPECT_EQ(dir.Read("conf\\extra\\httpd-vhosts.conf"), ReplaceAll(vhosts, "C:/old/tw/", forward + "/"));
  EXPECT_EQ(dir.Read("conf\\extra\\httpd-vhosts.conf.bak"), vhosts);
  EXPECT_EQ(dir.Read("conf\\extra\\skipped.txt"), "C:/old/tw/x\n");
  EXPECT_EQ(dir.Read("more\\deeper\\alias"), "Alias /x " + root + "\\x\n");
  // Apache reads that folder whole: a backup there would be read as configuration too.
  EXPECT_FALSE(FileExists(dir.Path("more\\deeper\\alias.bak")));
  // The copy holds the bytes from before the apply, CRLF breaks included.
  EXPECT_EQ(dir.Read("php\\php.ini.bak"), "[PHP]\r\nextension_dir = \"C:\\old\\tw\\php\\ext\"\r\n"
                                         "include_path = \".;C:\\old\\tw\\php\\pear\"\r\n");
  EXPECT_NE(dir.Read("php\\php.ini").find("include_path = \".;" + root + "\\php\\pear\"\r\n"),
            std::string::npos);
  EXPECT_NE(dir.Read("mysql\\my.ini").find("datadir = " + ReplaceAll(root, "\\", "\\\\") +
                                           "\\\\mysql\\\\data\n"),
            std::string::npos) << dir.Read("mysql\\my.ini");
  // Applied again, nothing is left to change.
  const ApplyPlan again =
      PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix, system);
  // A plan holds just the files whose bytes would differ, so an empty list means that the result
  // of the move is a fixed point: neither the relocated paths nor the added keys are touched
  // again.
  EXPECT_TRUE(again.files.empty());
  EXPECT_EQ(ChangeListText(again).find(" → "), std::string::npos);
}

// A ServerRoot of the bundle's own apache folder (or of a folder around it) is no earlier place
// of the bundle: its paths keep their folders, and only the template lines are written.
TEST_F(ApplyTest, AFolderInsideTheBundleOrAroundItIsNoMove) {
  // This test plans and does not write, so both rounds of the loop start from the same bundle with
  // a new httpd.conf.
  MakeBundle();
  // Dir() ends in a separator, which is dropped here. With forward slashes the path is spelled as
  // httpd.conf spells it, so it could be taken for a previous folder if the rule for a move were
  // too wide.
  const std::string bundle = ReplaceAll(dir.Dir().substr(0, dir.Dir().size() - 1), "\\", "/");
  const std::string parent = bundle.substr(0, bundle.rfind('/'));
  // The first ServerRoot lies inside the bundle and the second contains it. Treating the first as
  // the previous root would rewrite the module's path, which begins with it, and so would the
  // second, being a prefix of the same path.
  for (const std::string& serverRoot : {bundle + "/apache", parent}) {
    const std::string conf = "ServerRoot \"" + serverRoot + "\"\nLoadModule x_module \"" + bundle +
                             "/apache/modules/mod_x.so\"\n";
    dir.Write("apache\\conf\\httpd.conf", conf);
    const ApplyPlan plan = PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix),
                                             PathStyle::Unix, system);
    // An empty oldRoot is how a plan says that the bundle was not moved.
    EXPECT_EQ(plan.oldRoot, "") << serverRoot;
    for (const PlannedFile& file : plan.files) {
      if (EndsInNoCase(file.path, "httpd.conf")) {
        // ServerRoot still takes the new base, since that line is set by the apply and not by
        // relocation, while the module's path is kept as it stands.
        EXPECT_EQ(file.newBytes, "ServerRoot \"/srv\"\nLoadModule x_module \"" + bundle +
                                     "/apache/modules/mod_x.so\"\n") << serverRoot;
      }
    }
  }
}

// Has to equal the wording in the change list to the letter. Such an entry has no arrow, because
// no text of a line changes.
constexpr char kMarkDropped[] = "метка порядка байтов (BOM) удалена: с ней Apache не запускается";

// Apache refuses a file that begins with a byte-order mark; PHP and MySQL skip it.
TEST_F(ApplyTest, ApacheFilesLoseTheirByteOrderMarkAndTheListSaysSoProfilesKeepTheirs) {
  MakeBundle();
  const std::string mark(kUtf8Bom);
  // All three main files begin with the mark. The two profiles must still have it at the end, and
  // the expected bytes below are the usual results with the mark put back in front.
  dir.Write("php\\php.ini", mark + kPhpIni);
  dir.Write("mysql\\my.ini", mark + kMyIni);
  dir.Write("apache\\conf\\httpd.conf",
            mark + "# Apache\r\nServerRoot \"/old\"\r\nInclude conf/extra/*.conf\r\n");
  dir.MakeDir("conf");
  dir.MakeDir("conf\\extra");
  // Dropping the mark is reason enough to write a file and to keep a copy of it. The unmarked file
  // beside it gives the opposite case: no change, so no copy.
  dir.Write("conf\\extra\\marked.conf", mark + "Listen 81\r\n");  // nothing else to change
  dir.Write("conf\\extra\\plain.conf", "Listen 82\r\n");
  const ApplyPlan plan =
      PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix,
                        system);
  // The changes, without the copies listed after them.
  std::string list = ChangeListText(plan);
  // Finds the first entry about a copy, goes back to the break before it and cuts after that
  // break, so the text ends with the last change and its "\r\n". Without such an entry the list
  // stays whole.
  const size_t copies = list.find(", резервная копия: ");
  list.resize(copies == std::string::npos ? list.size() : list.rfind("\r\n", copies) + 2);
  // The changes of php.ini and my.ini are listed before those of the Apache files. Splitting at
  // the first "apache\" therefore lets the check below prove that no dropped mark is listed for a
  // profile.
  const size_t apache = list.find("apache\\");
  ASSERT_NE(apache, std::string::npos) << list;
  EXPECT_EQ(list.substr(0, apache).find("BOM"), std::string::npos) << list;
  EXPECT_EQ(list.substr(apache),
            "apache\\conf\\httpd.conf, строка 1: " + std::string(kMarkDropped) + "\r\n" +
                "apache\\conf\\httpd.conf, строка 2: ServerRoot \"/old\" → ServerRoot \"/srv\"\r\n" +
                "conf\\extra\\marked.conf, строка 1: " + kMarkDropped + "\r\n");
  WritePlan(plan, report);
  EXPECT_EQ(report.events, std::vector<std::string>{"completed"});
  EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf"),
            "# Apache\r\nServerRoot \"/srv\"\r\nInclude conf/extra/*.conf\r\n");
  EXPECT_EQ(dir.Read("conf\\extra\\marked.conf"), "Listen 81\r\n");
  // The copy keeps the mark, as it holds the file's bytes and not its text.
  EXPECT_EQ(dir.Read("conf\\extra\\marked.conf.bak"), mark + "Listen 81\r\n");
  EXPECT_FALSE(dir.Exists("conf\\extra\\plain.conf.bak"));
  EXPECT_EQ(dir.Read("php\\php.ini"), mark + kUnixResult.phpIni);
  EXPECT_EQ(dir.Read("mysql\\my.ini"), mark + kUnixResult.myIni);
}

// Nothing is made for MySQL or Apache, not even their folders. Each file is still reported, in the
// order php.ini, my.ini, httpd.conf, and the absence of one does not hide the next. "completed"
// does not follow a missing file.
TEST_F(ApplyTest, MissingFilesAreReportedInOrderWithoutCompletion) {
  dir.MakeDir("php");
  dir.MakeDir("php\\php.ini");  // a folder in place of the file counts as missing
  Apply(PathStyle::Unix);
  EXPECT_EQ(report.events,
            (std::vector<std::string>{"missing " + dir.Path("php\\php.ini"),
                                      "missing " + dir.Path("mysql\\my.ini"),
                                      "missing " + dir.Path("apache\\conf\\httpd.conf")}));
}

// A file that is absent costs the completion but does not stop the others from being written. It
// is not created either, although its folder exists and the keys to put in it are known.
TEST_F(ApplyTest, OnlyMyIniMissingStillRewritesTheOthers) {
  MakeBundle(true, false, true);
  Apply(PathStyle::Unix);
  EXPECT_EQ(report.events, std::vector<std::string>{"missing " + dir.Path("mysql\\my.ini")});
  EXPECT_EQ(dir.Read("php\\php.ini"), kUnixResult.phpIni);
  EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf"), kUnixResult.httpdConf);
  EXPECT_FALSE(dir.Exists("mysql\\my.ini"));
}

// php.ini is the first file to be written, so the failure comes before there is anything to put
// back. The end of the message tells the user that no file was changed, and the checks after it
// hold the code to that.
TEST_F(ApplyTest, ReadOnlyPhpIniStopsTheApplyBeforeAnythingIsWritten) {
  MakeBundle();
  dir.MakeReadOnly("php\\php.ini");
  // FAIL ends the test if nothing is thrown, and just an AppError is caught here, so another type
  // of exception fails the test as well.
  try {
    Apply(PathStyle::Unix);
    FAIL() << "the apply went through a read-only php.ini";
  } catch (const AppError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to write to " + dir.Path("php\\php.ini") + ". Ни один файл не изменён");
  }
  ExpectOriginalFiles();
  // The copy belongs to a write that did not happen, so it must not stay behind.
  EXPECT_FALSE(FileExists(dir.Path("php\\php.ini.bak")));
  // A failed apply is told by the exception alone: no missing file and no completion may have been
  // reported by then.
  EXPECT_TRUE(report.events.empty());
}

// What follows "file "<path>". " (up to the suffix) is the system's own text, which depends on
// its language.
void ExpectFailure(const AppError& e, const std::string& prefix, const std::string& suffix = "") {
  const std::string message = e.what();
  // These assertions end just this helper, not the test that calls it. They come first because the
  // lengths below rely on them.
  ASSERT_EQ(message.substr(0, prefix.size()), prefix);
  // Guards against a short message in which prefix and suffix would share characters; the length
  // computed for the system's text would then be negative and wrap around to a huge number.
  ASSERT_GE(message.size(), prefix.size() + suffix.size());
  ASSERT_EQ(message.substr(message.size() - suffix.size()), suffix);
  const std::string systemText =
      message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
  EXPECT_FALSE(systemText.empty());
  // The suffix begins with its own ". ", so a full stop left on the system's text would show as
  // two in the message.
  EXPECT_NE(systemText.back(), '.');
  // Line breaks and blanks at the end must be gone. The cast matters for a text outside ASCII: its
  // last byte is 0x80 or higher, which a signed char would make negative and so less than a blank.
  EXPECT_GT(static_cast<unsigned char>(systemText.back()), ' ');
}

// httpd.conf is written last: the profiles written before it are put back, their copies gone.
TEST_F(ApplyTest, ReadOnlyHttpdConfPutsBackTheProfilesWrittenBeforeIt) {
  MakeBundle();
  // By the time this file fails, php.ini and my.ini have been changed and have copies, so unlike
  // with a read-only php.ini there is something to take back.
  dir.MakeReadOnly("apache\\conf\\httpd.conf");
  try {
    Apply(PathStyle::Unix);
    FAIL() << "the apply went through a read-only httpd.conf";
  } catch (const AppError& e) {
    // An Apache file fails with other words than a profile: "Cannot create file" with the system's
    // reason, where php.ini and my.ini give "Unable to write to" and the path.
    ExpectFailure(e, "Cannot create file \"" + dir.Path("apache\\conf\\httpd.conf") + "\". ",
                  ". Ни один файл не изменён");
  }
  ExpectOriginalFiles();
  for (const char* file : {"php\\php.ini", "mysql\\my.ini", "apache\\conf\\httpd.conf"})
    EXPECT_FALSE(dir.Exists(std::string(file) + ".bak")) << file;
  EXPECT_TRUE(report.events.empty());
}

// ravelto.log as an earlier run left it, recording the copies it wrote (name, bytes).
void LogEarlierCopies(const TempDir& dir,
                      const std::vector<std::pair<std::string, std::string>>& copies) {
  // The log is made by RunLogText itself and not typed here, so the tests do not depend on its
  // format. Just the copy's name and the bytes it was made from are filled in.
  ApplyPlan earlier;
  for (const auto& [name, bytes] : copies) {
    // The reference from emplace_back is used before the next one is added, which could move the
    // elements.
    PlannedFile& file = earlier.files.emplace_back();
    file.backupName = name;
    file.oldBytes = bytes;
  }
  dir.Write(kLogName, RunLogText(earlier, "2020-01-02 03:04:05"));
}

// A copy that cannot be written (ravelto's own earlier one, made read-only) takes back what was
// written before it and stops the apply there.
TEST_F(ApplyTest, AnUnwritableBakLeavesItsFileAsItWasAndWritesNothingAfter) {
  MakeBundle();
  // Without the log entry on the next line this file would count as the user's own, the plan would
  // choose my.ini.1.bak and the read-only file would not be in the way.
  dir.Write("mysql\\my.ini.bak", "earlier copy");
  LogEarlierCopies(dir, {{"mysql\\my.ini.bak", "earlier copy"}});
  dir.MakeReadOnly("mysql\\my.ini.bak");
  try {
    Apply(PathStyle::Unix);
    FAIL() << "the apply went on without my.ini's .bak";
  } catch (const AppError& e) {
    // The path named is that of the copy and not of my.ini, since the copy is what could not be
    // written.
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.Path("mysql\\my.ini.bak") +
                                         ". Ни один файл не изменён");
  }
  ExpectOriginalFiles();
  // php.ini was already written with its copy, so both have been undone. my.ini was not reached,
  // and neither was httpd.conf, as the two checks below show for their copies.
  EXPECT_FALSE(dir.Exists("php\\php.ini.bak"));
  EXPECT_EQ(dir.Read("mysql\\my.ini.bak"), "earlier copy");
  EXPECT_FALSE(dir.Exists("apache\\conf\\httpd.conf.bak"));
  EXPECT_TRUE(report.events.empty());
}

TEST_F(ApplyTest, UnreadableHttpdConfIsReportedAndLeftAlone) {
  MakeBundle();
  // The file grows behind its old text, which the check at the end finds again in its first bytes.
  // 65 MiB is over the limit for reading.
  dir.Extend("apache\\conf\\httpd.conf", 65 * 1024 * 1024);  // beyond what is read
  try {
    Apply(PathStyle::Unix);
    FAIL() << "an oversized httpd.conf was rewritten";
  } catch (const AppError& e) {
    // No suffix is given, because this failure comes from reading and its message does not carry
    // the sentence about unchanged files.
    ExpectFailure(e, "Cannot open file \"" + dir.Path("apache\\conf\\httpd.conf") + "\". ");
  }
  // Every file is read before any is written: none changed.
  EXPECT_EQ(dir.Read("php\\php.ini"), kPhpIni);
  EXPECT_EQ(dir.Read("mysql\\my.ini"), kMyIni);
  const std::string httpd = dir.Read("apache\\conf\\httpd.conf");
  EXPECT_EQ(httpd.size(), 65u * 1024 * 1024);
  // sizeof counts the terminating zero of the array, so one is taken off to compare the text
  // alone.
  EXPECT_EQ(httpd.substr(0, sizeof kHttpdConf - 1), kHttpdConf);
  EXPECT_TRUE(report.events.empty());
}

// --- the list of changes -------------------------------------------------------------------------

struct ListCase {
  // One profile, its text and the full list it must give. The lines leave out the file's name,
  // which the test puts before each of them.
  const char* name;
  const char* file;  // the bundle's one file
  const char* before;
  std::vector<std::string> lines;  // of the list, each after the file's name
};

// Just one file is written per case, so the list holds entries for that file and no others; the
// files that are absent add none.
class ChangeListTest : public ApplyTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ChangeListTest, NamesEachLineChangedInPlaceOrAddedByItsNumberInTheNewText) {
  const ListCase& c = GetParam();
  dir.MakeDir("php");
  dir.MakeDir("mysql");
  dir.Write(c.file, c.before);
  const ApplyPlan plan =
      PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix,
                        system);
  // The expectation is the complete list and not a search in it. An entry too many, a wrong number
  // or another order fails, as does a copy line that comes before the changes or appears twice.
  std::string list;
  for (const std::string& line : c.lines) list += c.file + std::string(", ") + line + "\r\n";
  // The copy it keeps follows the changes.
  list += c.file + std::string(", резервная копия: ") + c.file + ".bak\r\n";
  EXPECT_EQ(ChangeListText(plan), list);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeListTest,
    ::testing::Values(
        // An unchanged line equal to a changed line's old text is no sign of an added line.
        ListCase{"SameSocketLineInSeveralGroups", "mysql\\my.ini",
                 "[client]\nsocket=/tmp/mysql.sock\n[mysqld]\nbasedir=/b\ntmpdir=/t\n"
                 "socket=/tmp/mysql.sock\n[mysql]\nsocket=/tmp/mysql.sock\n",
                 {"строка 2: socket=/tmp/mysql.sock → socket=/srv/temp/mysql.sock",
                  "строка 4: basedir=/b → basedir=/srv/mysql",
                  "строка 5: tmpdir=/t → tmpdir=/srv/temp/mysql",
                  "строка 6: socket=/tmp/mysql.sock → socket=/srv/temp/mysql.sock"}},
        // Keys added to a group that was itself added.
        ListCase{"GroupsAddedAtTheEnd", "mysql\\my.ini", "[mysql]\nsocket=/tmp/mysql.sock\n",
                 {"строка 3: (новая строка) → ",
                  "строка 4: (новая строка) → [client]",
                  "строка 5: (новая строка) → socket=/srv/temp/mysql.sock",
                  "строка 6: (новая строка) → ",
                  "строка 7: (новая строка) → [mysqld]",
                  "строка 8: (новая строка) → basedir=/srv/mysql",
                  "строка 9: (новая строка) → tmpdir=/srv/temp/mysql",
                  "строка 10: (новая строка) → socket=/srv/temp/mysql.sock"}},
        // Keys added in the middle move the group added before them.
        ListCase{"LoneCrBreaksAndNoFinalBreak", "mysql\\my.ini", "[mysqld]\rbasedir=/b",
                 {"строка 2: basedir=/b → basedir=/srv/mysql",
                  "строка 3: (новая строка) → tmpdir=/srv/temp/mysql",
                  "строка 4: (новая строка) → socket=/srv/temp/mysql.sock",
                  "строка 5: (новая строка) → ",
                  "строка 6: (новая строка) → [client]",
                  "строка 7: (новая строка) → socket=/srv/temp/mysql.sock"}},
        ListCase{"EveryOccurrenceAndASectionAfterALastLineWithoutBreak", "php\\php.ini",
                 "[PHP]\r\nupload_tmp_dir=/u\r\n[ffi]\r\nupload_tmp_dir=/u",
                 {"строка 2: upload_tmp_dir=/u → upload_tmp_dir=\"/srv/temp/files\"",
                  "строка 4: upload_tmp_dir=/u → upload_tmp_dir=\"/srv/temp/files\"",
                  "строка 5: (новая строка) → ",
                  "строка 6: (новая строка) → [session]",
                  "строка 7: (новая строка) → session.save_path=\"/srv/temp/sessions\""}}),
    [](const auto& info) { return std::string(info.param.name); });

// What a file's changes may be: the lines its key writes add, and the lines they or the
// relocation change.
struct FileRules {
  // True for httpd.conf and the files it includes. An apply adds no line to those, and the lines
  // it may set there are ServerRoot and Define SRVROOT.
  bool apache;
  // Spelled as the code writes them when it adds them: a new section comes out as "[session]".
  // Which key belongs to which section is not recorded, so these rules allow a little more than
  // the apply does.
  std::vector<std::string> sections, keys;  // of the key writes

  // An empty line is allowed because one is put before a new section. A key must be followed
  // directly by "=", the form in which new keys are written; "socket=/srv/temp/mysql.sock" passes
  // for the key socket and "socket = x" does not.
  bool Adds(std::string_view text) const {
    if (apache) return false;
    if (text.empty()) return true;
    for (const std::string& s : sections)
      if (text == "[" + s + "]") return true;
    for (const std::string& k : keys)
      if (text.substr(0, k.size() + 1) == k + "=") return true;
    return false;
  }
  // Accepts a change that is relocation and nothing more, for any kind of line, a comment
  // included. Failing that, the new text must be one of the lines the apply sets itself. The old
  // and the new text are both needed, since a right-looking new line could still have replaced the
  // wrong one.
  bool Changes(std::string_view old, std::string_view now, const ApplyPlan& plan) const {
    if (now == RelocateRoot(old, plan.oldRoot, plan.newRoot)) return true;
    const std::string_view trimmed = TrimControl(old);
    // The numbers are the lengths of "ServerRoot" and "Define SRVROOT". The old line is compared
    // after trimming, so an indented directive counts, while the new one must match in full.
    if (apache)
      return (trimmed.substr(0, 10) == "ServerRoot" && now == "ServerRoot \"/srv\"") ||
             (trimmed.substr(0, 14) == "Define SRVROOT" && now == "Define SRVROOT \"/srv\"");
    // Both texts must be entries of the same name, spelled alike, so a commented key such as
    // ";upload_tmp_dir = /tmp" may not turn into a live one, and a write may not alter the
    // spelling of the key it found.
    const ProfileLine before = ParseProfileLine(old), after = ParseProfileLine(now);
    if (before.kind != ProfileLine::Kind::Entry || after.kind != ProfileLine::Kind::Entry ||
        before.name != after.name)
      return false;
    for (const std::string& k : keys)
      if (SamePath(after.name, k)) return true;
    return false;
  }
};

// The views point into the bytes passed in, which must outlive the result. A byte-order mark does
// not belong to the first line's text, so the first lines of a file with a mark and of one without
// can be compared directly.
std::vector<std::string_view> LineTexts(std::string_view bytes) {
  std::vector<std::string_view> texts;
  LineReader lines(bytes, FirstLineStart(bytes));
  for (std::string_view text; lines.Next(text);) texts.push_back(text);
  return texts;
}

// Played over the old lines, the changes give the new ones: each line listed as added is one the
// key writes add, each listed as changed is one they or the relocation change, every other line
// is the old one, and the lines are named in order by their numbers in the new text. An Apache
// file loses its byte-order mark, first in the list; the others keep theirs.
void ExpectTheListTellsTheTruth(const PlannedFile& file, const std::vector<PlannedChange>& changes,
                                const FileRules& rules, const ApplyPlan& plan) {
  using Kind = PlannedChange::Kind;
  // rfind with position 0 can match just at the start, so this asks whether the bytes begin with
  // the mark.
  const bool marked = file.oldBytes.rfind(kUtf8Bom, 0) == 0;
  EXPECT_EQ(file.newBytes.rfind(kUtf8Bom, 0) == 0, marked && !rules.apache);
  // One iterator goes through the changes while the loop goes through the new lines. It moves on
  // just when a change is matched to its line, so a change out of order gets stuck and is reported
  // at the end.
  auto c = changes.begin();
  const bool markListed = c != changes.end() && c->kind == Kind::MarkDropped;
  EXPECT_EQ(markListed, marked && rules.apache);
  if (markListed) {
    EXPECT_EQ(c->line, 1u);
    ++c;
  }
  const std::vector<std::string_view> old = LineTexts(file.oldBytes),
                                      now = LineTexts(file.newBytes);
  size_t i = 0;  // old lines played
  for (size_t n = 1; n <= now.size(); ++n) {
    SCOPED_TRACE("line " + std::to_string(n) + " of the new text: " + std::string(now[n - 1]));
    const bool listed = c != changes.end() && c->line == n;
    // The added line's text must equal the listed one and must also be one that the key writes can
    // produce. The second check catches a list that calls a changed line "added" and happens to
    // play back correctly.
    if (listed && c->kind == Kind::Added) {
      EXPECT_EQ(c->newText, now[n - 1]);
      EXPECT_TRUE(rules.Adds(now[n - 1])) << "no key write adds it";
      ++c;
      continue;
    }
    // Stops here rather than reading past the old lines, which would happen if an added line were
    // not listed.
    ASSERT_LT(i, old.size()) << "more lines than the old ones and those listed as added";
    if (listed) {
      EXPECT_EQ(c->kind, Kind::Changed);
      EXPECT_EQ(c->oldText, old[i]);
      EXPECT_EQ(c->newText, now[n - 1]);
      // An entry whose old and new texts are the same would tell the user of a change that did not
      // take place.
      EXPECT_NE(old[i], now[n - 1]) << "listed as changed, but alike";
      EXPECT_TRUE(rules.Changes(old[i], now[n - 1], plan)) << "nothing changes " << old[i];
      ++c;
    } else {
      EXPECT_EQ(now[n - 1], old[i]) << "changed, but not listed";
    }
    ++i;
  }
  // Old lines that remain mean that one was lost without being listed, since there is no kind of
  // change for a removed line.
  EXPECT_EQ(i, old.size()) << "old lines left over";
  // The text after << is evaluated just when the check fails, that is, when c is not at the end,
  // so reading c->line is valid there.
  EXPECT_TRUE(c == changes.end()) << "listed out of order or beyond the end: line " << c->line;
}

// Random bundles (support/random_profile.h): php.ini, my.ini, httpd.conf and the files it
// includes, of lines that repeat, many with the previous folder in them, some behind a mark.
TEST(ChangeListPropertyTest, RandomBundlesListExactlyTheLinesThatDiffer) {
  // A fixed seed, so that a failing run can be repeated. The run's number and the texts before and
  // after are added to the failure message below.
  test::RandomProfile random(20260502);
  // The lines are chosen to be confused: the section in two spellings, a PATH section whose keys
  // must be left alone, a commented key, a comment with the previous folder in it, and the same
  // key with and without the previous folder.
  const std::vector<std::string> phpLines = {
      "[PHP]", "[php]", "[Session]", "[PATH=C:/old/tw/www]", "[ffi]",
      "upload_tmp_dir = \"C:\\old\\tw\\temp\"", "upload_tmp_dir=/tmp",
      "session.save_path = \"C:\\old\\tw\\tmp\"", "extension_dir = \"C:\\old\\tw\\php\\ext\"",
      "memory_limit = 128M", "; Папка C:\\old\\tw", ";upload_tmp_dir = /tmp", ""};
  const std::vector<std::string> myLines = {
      "[client]", "[mysqld]", "[mysql]", "[MySQLd]", "socket=/tmp/mysql.sock",
      "socket = C:/old/tw/temp/mysql.sock", "basedir=C:/old/tw/mysql", "basedir = /b",
      "tmpdir=/t", "datadir = C:\\\\old\\\\tw\\\\mysql\\\\data", "port=3306", "# comment", ""};
  const std::vector<std::string> httpdLines = {
      "ServerRoot \"C:/old/tw\"", "Define SRVROOT \"C:/old/tw\"", "DocumentRoot \"C:/old/tw/www\"",
      "<Directory \"C:/old/tw/www\">", "</Directory>", "Listen 80", "# C:/old/tw", ""};
  // "C:/old/tw2" is here again as a folder that merely begins like the previous one. These files
  // have no line that the apply sets itself, so relocation and the dropped mark are all that can
  // change them.
  const std::vector<std::string> siteLines = {"DocumentRoot \"C:/old/tw/vhosts/site\"",
                                              "ErrorLog C:/old/tw2/x.log", "Listen 81", "",
                                              "# site"};
  const FileRules php{false, {"PHP", "session"}, {"upload_tmp_dir", "session.save_path"}};
  const FileRules my{false, {"client", "mysqld"}, {"socket", "basedir", "tmpdir"}};
  const FileRules apache{true, {}, {}};
  // Counts how often each kind of change came up over all runs, for the check after the loop.
  std::map<PlannedChange::Kind, int> seen;
  int includedSeen = 0;
  // Stops after the first run with a failure, as one bundle with its texts is enough to study and
  // later ones would bury it.
  for (int run = 0; run < 300 && !::testing::Test::HasFailure(); ++run) {
    TempDir dir;
    dir.MakeDir("php");
    dir.MakeDir("mysql");
    dir.MakeDir("apache");
    dir.MakeDir("apache\\conf");
    dir.MakeDir("conf");
    dir.MakeDir("conf\\extra");
    // One file in three gets the mark, chosen for each file separately, so marked and unmarked
    // files meet in one bundle.
    const auto marked = [&](std::string bytes) {
      return random.Below(3) == 0 ? std::string(kUtf8Bom) + bytes : bytes;
    };
    dir.Write("php\\php.ini", marked(random.FileOf(phpLines)));
    dir.Write("mysql\\my.ini", marked(random.FileOf(myLines)));
    // Half of the bundles include the two site files. In the others those files are present but
    // unreferenced, and must not come up in the plan. The directive stands before the random
    // lines, behind a mark if there is one.
    const std::string include = random.Below(2) == 0 ? "Include conf/extra/*.conf\r\n" : "";
    dir.Write("apache\\conf\\httpd.conf", marked(include + random.FileOf(httpdLines)));
    dir.Write("conf\\extra\\a.conf", marked(random.FileOf(siteLines)));
    dir.Write("conf\\extra\\b.conf", marked(random.FileOf(siteLines)));
    FakeApplySystem system;
    // With these facts every server reads UTF-8, so the encoding gives no reason to refuse a plan
    // and the comparison of lines is not mixed with changes of encoding.
    system.facts = ServerFacts{FileVersion{8, 2}, true, 19045};
    const ApplyPlan plan =
        PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix,
                          system);
    ASSERT_TRUE(plan.refusal.empty()) << plan.refusal;
    size_t listed = 0;
    for (const PlannedFile& f : plan.files) {
      const std::string name = f.path.substr(dir.Dir().size());
      std::vector<PlannedChange> changes;
      // The plan keeps the changes of all files in one list. Filtering keeps their order, which
      // the replay relies on.
      for (const PlannedChange& c : plan.changes)
        if (c.file == name) changes.push_back(c);
      listed += changes.size();
      for (const PlannedChange& c : changes) ++seen[c.kind];
      if (name.rfind("conf\\extra\\", 0) == 0) ++includedSeen;
      SCOPED_TRACE("run " + std::to_string(run) + ", " + name + " from the previous folder " +
                   plan.oldRoot + ":\n" + f.oldBytes + "\nbecame:\n" + f.newBytes + "\nlisted:\n" +
                   ChangeListText(plan));
      ExpectTheListTellsTheTruth(f, changes,
                                 name == "php\\php.ini"   ? php
                                 : name == "mysql\\my.ini" ? my
                                                           : apache,
                                 plan);
    }
    // The changes were counted file by file over the files to be written. A smaller sum means that
    // a change names a file that will not be written.
    EXPECT_EQ(listed, plan.changes.size()) << "changes of a file that is not written";
  }
  // Every kind of change came up, and the included files were read.
  EXPECT_GT(seen[PlannedChange::Kind::Changed], 100);
  EXPECT_GT(seen[PlannedChange::Kind::Added], 100);
  // Without these floors the test could pass on bundles in which nothing happens, for example
  // after an edit to the lines above. The marks and the included files come up less often, hence
  // the lower numbers.
  EXPECT_GT(seen[PlannedChange::Kind::MarkDropped], 20);
  EXPECT_GT(includedSeen, 20);
}

// --- the apply in each server's encoding ---------------------------------------------------------

// "/Сервер" in code page 1251.
constexpr char kServerCp1251[] = "/\xD1\xE5\xF0\xE2\xE5\xF0";

// The facts about the servers and the two spellings of one folder that must follow from them.
// There is no field for Apache because its spelling is the same in each case.
struct EncodedApplyCase {
  const char* name;
  // Empty when no version of PHP could be found out; php.ini is then written in UTF-8.
  std::optional<FileVersion> php;
  bool mysqldDeclaresUtf8;
  uint32_t build;
  const char* phpBase;  // the base's bytes in php.ini
  const char* myBase;   // in my.ini
};

class EncodedApplyTest : public ApplyTest, public ::testing::WithParamInterface<EncodedApplyCase> {
};

// One base is written in up to two encodings within a single apply: Php56, for instance, gets code
// page 1251 in php.ini and UTF-8 in my.ini and httpd.conf.
TEST_P(EncodedApplyTest, EachFileTakesItsServersEncodingAndApacheUtf8) {
  const EncodedApplyCase& c = GetParam();
  MakeBundle();
  system.facts = ServerFacts{c.php, c.mysqldDeclaresUtf8, c.build};
  ApplyConfiguration(dir.Dir(), DeriveBaseDir("C:\\Сервер\\", PathStyle::Unix), PathStyle::Unix,
                     system, report);
  EXPECT_EQ(report.events, std::vector<std::string>{"completed"});
  // The facts are asked for once, and for the folder where the files are, not for C:\Сервер, which
  // is just the path being written.
  EXPECT_EQ(system.factsAskedFor, std::vector<std::string>{dir.Dir()});
  EXPECT_EQ(dir.Read("php\\php.ini"), ReplaceAll(kUnixResult.phpIni, "/srv", c.phpBase));
  EXPECT_EQ(dir.Read("mysql\\my.ini"), ReplaceAll(kUnixResult.myIni, "/srv", c.myBase));
  EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf"),
            ReplaceAll(kUnixResult.httpdConf, "/srv", "/Сервер"));
}

// The cases mark the borders: PHP 5.6 and 7.0 take the code page, 7.1 and 8.2 UTF-8. For MySQL two
// things must hold together: mysqld declares UTF-8 and the system is new enough. Build 18362 with
// the declaration gives UTF-8, 7601 with it does not, and neither does 22631 without it.
INSTANTIATE_TEST_SUITE_P(
    Facts, EncodedApplyTest,
    ::testing::Values(
        EncodedApplyCase{"AllUtf8", FileVersion{8, 2}, true, 19045, "/Сервер", "/Сервер"},
        EncodedApplyCase{"PhpSaysNothing", std::nullopt, true, 18362, "/Сервер", "/Сервер"},
        EncodedApplyCase{"Php56", FileVersion{5, 6}, true, 19045, kServerCp1251, "/Сервер"},
        EncodedApplyCase{"Php70", FileVersion{7, 0}, true, 19045, kServerCp1251, "/Сервер"},
        EncodedApplyCase{"MySqlOnWindows7", FileVersion{7, 1}, true, 7601, "/Сервер",
                         kServerCp1251},
        EncodedApplyCase{"MySqlWithoutUtf8", FileVersion{8, 2}, false, 22631, "/Сервер",
                         kServerCp1251},
        EncodedApplyCase{"AllAnsi", FileVersion{5, 6}, false, 7601, kServerCp1251,
                         kServerCp1251}),
    [](const auto& info) { return std::string(info.param.name); });

// What the bundle looks like and the pieces of the one message expected. The sentence is split
// around the base because the base is derived from appDir in the test.
struct RefusalCase {
  const char* name;
  const char* appDir;  // where the bundle is said to be, in Unix style
  std::optional<FileVersion> php;
  bool mysqldDeclaresUtf8;
  bool withPhpIni;
  // Matters for a folder with ";". An empty text means that the system has no short name for it.
  const char* shortPath;  // what the system gives for the bundle's folder
  const char* file;       // the one the refusal names
  const char* reason;     // its text between the file and the base
  const char* afterBase;  // and between the base and the closing sentence
};

class RefusalTest : public ApplyTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal is reported and not thrown, and it is the sole event: a php.ini that is absent is not
// reported beside it, as the case without one shows.
TEST_P(RefusalTest, NothingIsWrittenAndOneMessageNamesFileServerAndReason) {
  const RefusalCase& c = GetParam();
  MakeBundle(c.withPhpIni);
  system.facts = ServerFacts{c.php, c.mysqldDeclaresUtf8, 19045};
  system.shortPath = c.shortPath;
  const std::string base = DeriveBaseDir(c.appDir, PathStyle::Unix);
  ApplyConfiguration(dir.Dir(), base, PathStyle::Unix, system, report);
  EXPECT_EQ(report.events,
            std::vector<std::string>{"refused Файл " + dir.Path(c.file) + " не записан: " +
                                     c.reason + " " + base + c.afterBase +
                                     ". Ни один файл не изменён."});
  // For a case without php.ini there is nothing to read back; the other two files are present in
  // all of them.
  if (c.withPhpIni) {
    EXPECT_EQ(dir.Read("php\\php.ini"), kPhpIni);
  }
  EXPECT_EQ(dir.Read("mysql\\my.ini"), kMyIni);
  EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf"), kHttpdConf);
}

// Three reasons appear: the code page cannot hold the path, UTF-8 cannot hold it, or tmpdir would
// be split at ";". A short name that still has the ";" in it is no better than none. Where a lone
// surrogate suits neither server, php.ini is the one named, being first in order.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        RefusalCase{"OldPhp", "D:\\開発\\", FileVersion{5, 6}, true, true, "", "php\\php.ini",
                    "PHP читает его в кодовой странице 1251, где нельзя записать путь", ""},
        // php.ini comes first but could be written: still nothing is.
        RefusalCase{"AnsiMySql", "D:\\開発\\", FileVersion{8, 2}, false, true, "",
                    "mysql\\my.ini",
                    "MySQL читает его в кодовой странице 1251, где нельзя записать путь", ""},
        RefusalCase{"AnsiMySqlWithoutPhpIni", "D:\\🚀\\", std::nullopt, false, false, "",
                    "mysql\\my.ini",
                    "MySQL читает его в кодовой странице 1251, где нельзя записать путь", ""},
        // A name with a lone surrogate (NTFS allows one) is no UTF-8 either.
        RefusalCase{"LoneSurrogate", "D:\\a\xED\xA0\x80\\", std::nullopt, true, true, "",
                    "php\\php.ini", "PHP читает его в UTF-8, где нельзя записать путь", ""},
        RefusalCase{"NoShortName", "C:\\a;b\\", std::nullopt, true, true, "", "mysql\\my.ini",
                    "MySQL делит путь tmpdir по знаку \";\", а у пути",
                    " нет короткого имени без этого знака"},
        RefusalCase{"ShortNameWithSemicolon", "C:\\a;b\\", std::nullopt, true, true, "C:\\a;b\\",
                    "mysql\\my.ini", "MySQL делит путь tmpdir по знаку \";\", а у пути",
                    " нет короткого имени без этого знака"}),
    [](const auto& info) { return std::string(info.param.name); });

// MySQL here could not hold /開発, but there is no my.ini to put it in, so this must not hold back
// the others. The file is reported as missing in the usual way and php.ini takes the path in
// UTF-8.
TEST_F(ApplyTest, AnAnsiServerWithoutItsFileRefusesNothing) {
  MakeBundle(true, false, true);
  system.facts = ServerFacts{FileVersion{8, 2}, false, 19045};
  ApplyConfiguration(dir.Dir(), DeriveBaseDir("D:\\開発\\", PathStyle::Unix), PathStyle::Unix,
                     system, report);
  EXPECT_EQ(report.events, std::vector<std::string>{"missing " + dir.Path("mysql\\my.ini")});
  EXPECT_EQ(dir.Read("php\\php.ini"), ReplaceAll(kUnixResult.phpIni, "/srv", "/開発"));
}

// MySQL splits tmpdir at ";", so just that key needs a path without one. The other values keep the
// folder's real name and rely on quotes.
TEST_F(ApplyTest, TmpDirTakesTheShortNameAndNothingElseDoes) {
  MakeBundle();
  system.shortPath = "C:\\AB5C~1\\srv\\";
  // Both styles are applied to the same bundle one after the other, so the second round also has
  // to replace the first one's quoted values and its added lines.
  for (PathStyle style : {PathStyle::Unix, PathStyle::Windows}) {
    // Cleared for each round, so the next check proves one request per apply and not one in total.
    system.shortNameAskedFor.clear();
    ApplyConfiguration(dir.Dir(), DeriveBaseDir("C:\\a;b\\srv\\", style), style, system, report);
    EXPECT_EQ(system.shortNameAskedFor, std::vector<std::string>{dir.Dir()});
    const std::string base = style == PathStyle::Unix ? "/a;b/srv" : "C:\\\\a;b\\\\srv";
    const std::string shortBase = style == PathStyle::Unix ? "/AB5C~1/srv" : "C:\\\\AB5C~1\\\\srv";
    const std::string sep = style == PathStyle::Unix ? "/" : "\\\\";
    const ApplyCase& result = style == PathStyle::Unix ? kUnixResult : kWindowsResult;
    const std::string srv = style == PathStyle::Unix ? "/srv" : "C:\\\\srv";
    // The inner call puts in the new base and the outer one adds "0;600;" before the sessions
    // folder. PHP takes what precedes the last ";" of session.save_path as depth and mode, so
    // /a;b/srv/temp/sessions on its own would be cut at the folder's ";". With the prefix it
    // becomes "0;600;/a;b/srv/temp/sessions". upload_tmp_dir is not split and gets no prefix.
    EXPECT_EQ(dir.Read("php\\php.ini"),
              ReplaceAll(ReplaceAll(result.phpIni, srv, base),
                         "\"" + base + sep + "temp" + sep + "sessions",
                         "\"0;600;" + base + sep + "temp" + sep + "sessions"));
    // Gives a quoted value in the round's style: with the base "/a;b/srv" and "/mysql" it is
    // "/a;b/srv/mysql" in quotes, and in Windows style each "/" of the rest becomes two
    // backslashes.
    const auto value = [&](const std::string& from, const char* rest) {
      return "\"" + from + ReplaceAll(rest, "/", sep) + "\"";
    };
    EXPECT_EQ(dir.Read("mysql\\my.ini"),
              "[client]\nport=3306\nsocket=" + value(base, "/temp/mysql.sock") +
                  "\n\n[mysqld]\nport=3306\nbasedir=" + value(base, "/mysql") +
                  "\ntmpdir=" + value(shortBase, "/temp/mysql") +
                  "\nsocket=" + value(base, "/temp/mysql.sock") + "\n");
  }
  EXPECT_EQ(report.events, (std::vector<std::string>{"completed", "completed"}));
}

// --- read back by the servers' own parsers -------------------------------------------------------
// Where Debian's php-cli, mariadb-client and apache2-bin are installed, the files of each folder
// name are read back by PHP 8.2's, MariaDB's and Apache 2.4's own readers and must give exactly
// the folder meant; elsewhere (and under Wine) the test says it was skipped.

bool ToolPresent(const char* name) {
  // The shell's own "command -v" finds a program in the path without running it, and its exit
  // status of 0 means found.
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A path of the tests' folders as the tools outside take it: the code under test writes
// backslashes, which the file layer makes slashes natively.
std::string Posix(const std::string& path) { return ReplaceAll(path, "\\", "/"); }

// What the command prints (its error output too), its final line break dropped.
std::string Output(const std::string& command) {
  // If the command cannot be started the result is empty, which no caller expects, so the
  // comparison fails and shows it.
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    // Appends by the number of bytes read, so the output may hold bytes of any kind and be longer
    // than the buffer.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// "--key=value" lines of my_print_defaults, in order.
std::vector<std::string> MySqlOptions(const std::string& file, const char* group) {
  std::vector<std::string> options;
  const std::string out = Output("my_print_defaults --defaults-file='" + Posix(file) + "' " + group);
  // The last option has no break behind it, since Output drops it, so the end of the text ends a
  // line too. An empty output gives an empty list.
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    options.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return options;
}

constexpr char kApacheMpm[] = "/usr/lib/apache2/modules/mod_mpm_prefork.so";

// The argument of a directive line as Apache takes it: the line's directive replaced by Error,
// which ends the parse with its argument as the message. The message comes escaped as Apache's
// log escapes it (\\, \", \xHH), and is unescaped here.
std::string ApacheArgument(const TempDir& dir, const std::string& lines) {
  // The probe holds just the module and the lines to be tested, so the first error Apache meets
  // should be the one from Error. The file is overwritten by the next call.
  dir.Write("probe.conf", "LoadModule mpm_prefork_module " + std::string(kApacheMpm) + "\n" +
                              lines + "\n");
  const std::string out = Output("apache2 -t -f '" + Posix(dir.Path("probe.conf")) + "'");
  // Apache prints this identifier with the place of the error and puts the message on the next
  // line, so the text is taken from after the following break.
  const size_t syntax = out.find("AH00526:");
  // A result in angle brackets cannot equal a path, so the caller's comparison fails and shows
  // what Apache said instead.
  if (syntax == std::string::npos) return "<no error: " + out + ">";
  const size_t start = out.find('\n', syntax);
  if (start == std::string::npos) return "<" + out + ">";
  std::string message = out.substr(start + 1, out.find('\n', start + 1) - start - 1), text;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '\\' && i + 1 < message.size() && message[i + 1] == 'x' &&
        i + 3 < message.size()) {
      text += static_cast<char>(std::stoi(message.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (message[i] == '\\' && i + 1 < message.size()) {
      text += message[++i];
    } else {
      text += message[i];
    }
  }
  return text;
}

// The argument of the first line of text that begins with the directive.
std::string Line(const std::string& text, const std::string& directive) {
  // The result runs from the first occurrence of the directive to the end of its line and includes
  // the directive itself, which callers cut off where they need the argument alone. It is empty if
  // the text does not have the directive.
  const size_t at = text.find(directive);
  return at == std::string::npos ? "" : text.substr(at, text.find_first_of("\r\n", at) - at);
}

// The folder as each server must read it: single separators of the style.
std::string Meant(const std::string& appDir, PathStyle style, const std::string& rest) {
  std::string folder = appDir.substr(0, appDir.size() - 1);
  if (style == PathStyle::Windows) return folder + ReplaceAll(rest, "/", "\\");
  return ReplaceAll(ToUnixPath(folder), "\\", "/") + rest;
}

// The base as Apache must read it from ServerRoot and from "${SRVROOT}".
std::string MeantForApache(const std::string& appDir, PathStyle style, bool srvRoot) {
  const std::string base = Meant(appDir, style, "");
  if (style == PathStyle::Windows) {
    const std::string slashes = ReplaceAll(base, "\\", "/");
    // "E:" without a slash would mean the current folder on that drive, so a drive's root keeps
    // its slash and becomes "E:/".
    return slashes.size() == 2 ? slashes + "/" : slashes;  // a drive's root
  }
  // An empty base is the root of the drive in Unix style. ServerRoot then has to read as "/", but
  // SRVROOT as "/.", so that a path built as "${SRVROOT}/conf" does not begin with two slashes.
  if (!base.empty()) return base;
  return srvRoot ? "/." : "/";
}

// The short name is used just for a folder with ";"; the others leave it empty.
struct FolderCase {
  const char* name;
  const char* appDir;
  const char* shortDir;  // the system's short name for it
};

class ReadBackTest : public ::testing::TestWithParam<std::tuple<FolderCase, PathStyle>> {};

// The expected values are worked out from the folder's name by Meant and not from the written
// text, so an error in quoting or escaping cannot hide in both sides of a comparison.
TEST_P(ReadBackTest, EachServerReadsTheFolderMeant) {
  const bool php = ToolPresent("php"), mysql = ToolPresent("my_print_defaults"),
             apache = ToolPresent("apache2") &&
                      std::system((std::string("test -f ") + kApacheMpm).c_str()) == 0;
  // Each server is checked if its tools are there, and the test is skipped just when none of the
  // three is.
  if (!php && !mysql && !apache) GTEST_SKIP() << "none of php, my_print_defaults, apache2";
  const auto& [folder, style] = GetParam();
  TempDir dir;
  dir.MakeDir("php");
  dir.MakeDir("mysql");
  dir.MakeDir("apache");
  dir.MakeDir("apache\\conf");
  // memory_limit and session.name stand after the keys that are written and have unusual values.
  // They show that PHP read on past the written line: a parse stopped by an odd folder name would
  // leave them at their defaults.
  dir.Write("php\\php.ini",
            "[PHP]\nupload_tmp_dir = \"C:\\old\"\nmemory_limit = 77M\n"
            "[Session]\nsession.save_path = /old\nsession.name = TARNSESSION\n");
  // port comes last in both groups for the same purpose, and is not MySQL's usual 3306.
  dir.Write("mysql\\my.ini",
            "[client]\nsocket=/old\nport=3307\n[mysqld]\nbasedir=/old\ntmpdir=/old\n"
            "socket=/old\nport=3307\n");
  // Both directives get the folder itself, so each can be probed on its own afterwards; ServerRoot
  // does not go on referring to SRVROOT.
  dir.Write("apache\\conf\\httpd.conf",
            "Define SRVROOT \"c:/old\"\nServerRoot \"${SRVROOT}\"\n");
  FakeApplySystem system;
  system.facts = ServerFacts{FileVersion{8, 2}, true, 19045};
  system.shortPath = folder.shortDir;
  RecordingReport report;
  ApplyConfiguration(dir.Dir(), DeriveBaseDir(folder.appDir, style), style, system, report);
  ASSERT_EQ(report.events, std::vector<std::string>{"completed"});

  const std::string appDir = folder.appDir;
  const bool semicolon = appDir.find(';') != std::string::npos;
  if (php) {
    // The four settings are printed with "|" after each, so one comparison covers them. For a
    // folder with ";" the sessions path comes back with the "0;600;" in front, since ini_get gives
    // the setting as stored.
    EXPECT_EQ(Output("php -n -c '" + Posix(dir.Path("php\\php.ini")) +
                     "' -r 'foreach ([\"upload_tmp_dir\", \"memory_limit\", "
                     "\"session.save_path\", \"session.name\"] as $k) echo ini_get($k), \"|\";'"),
              Meant(appDir, style, "/temp/files") + "|77M|" + (semicolon ? "0;600;" : "") +
                  Meant(appDir, style, "/temp/sessions") + "|TARNSESSION|")
        << dir.Read("php\\php.ini");
  }
  if (mysql) {
    const std::string my = dir.Path("mysql\\my.ini");
    // The options come in the file's order, so the comparison also shows that socket was changed
    // where it stood, before port, and was not added a second time.
    EXPECT_EQ(MySqlOptions(my, "client"),
              (std::vector<std::string>{"--socket=" + Meant(appDir, style, "/temp/mysql.sock"),
                                        "--port=3307"}))
        << dir.Read("mysql\\my.ini");
    const std::string tmpDir = semicolon ? Meant(folder.shortDir, style, "/temp/mysql")
                                         : Meant(appDir, style, "/temp/mysql");
    EXPECT_EQ(tmpDir.find(';'), std::string::npos);
    EXPECT_EQ(MySqlOptions(my, "mysqld"),
              (std::vector<std::string>{"--basedir=" + Meant(appDir, style, "/mysql"),
                                        "--tmpdir=" + tmpDir,
                                        "--socket=" + Meant(appDir, style, "/temp/mysql.sock"),
                                        "--port=3307"}))
        << dir.Read("mysql\\my.ini");
  }
  if (apache) {
    const std::string httpd = dir.Read("apache\\conf\\httpd.conf");
    const std::string define = Line(httpd, "Define SRVROOT");
    const std::string serverRoot = Line(httpd, "ServerRoot");
    // "${SRVROOT}" inside quotes, as httpd.conf uses it: the value unescaped a second time.
    EXPECT_EQ(ApacheArgument(dir, define + "\nError \"${SRVROOT}\""),
              MeantForApache(appDir, style, true))
        << define;
    // Everything after the directive is passed on, its blank and quotes included, so Apache itself
    // unquotes the argument as it would for ServerRoot.
    EXPECT_EQ(ApacheArgument(dir, "Error" + serverRoot.substr(std::string("ServerRoot").size())),
              MeantForApache(appDir, style, false))
        << serverRoot;
  }
}

// Each folder is tried in both styles, and the test's name joins the two, as in "SemicolonUnix".
INSTANTIATE_TEST_SUITE_P(
    Folders, ReadBackTest,
    ::testing::Combine(
        ::testing::Values(
            // Each of PHP's words between blanks stopped an unquoted php.ini.
            FolderCase{"ProjectsOnHold", "C:\\Projects on hold\\srv\\", ""},
            FolderCase{"Yes", "C:\\a yes b\\", ""}, FolderCase{"True", "C:\\a true b\\", ""},
            FolderCase{"No", "C:\\a no b\\", ""}, FolderCase{"Off", "C:\\a off b\\", ""},
            FolderCase{"False", "C:\\a false b\\", ""}, FolderCase{"None", "C:\\a none b\\", ""},
            FolderCase{"Null", "C:\\a null b\\", ""},
            // PHP's constants and its expansion.
            FolderCase{"PhpOs", "C:\\a PHP_OS b\\", ""}, FolderCase{"EAll", "C:\\a E_ALL b\\", ""},
            FolderCase{"Expansion", "C:\\${x}\\srv\\", ""},
            FolderCase{"Semicolon", "C:\\a;b\\srv\\", "C:\\AB5C~1\\srv\\"},
            FolderCase{"Share", "\\\\host\\share\\srv\\", ""}, FolderCase{"DriveRoot", "E:\\", ""},
            FolderCase{"Cyrillic", "C:\\Users\\Иван\\Сервер\\", ""},
            FolderCase{"Cjk", "D:\\開発\\tarnwick\\", ""},
            FolderCase{"Emoji", "C:\\Sites 🚀\\srv\\", ""}),
        ::testing::Values(PathStyle::Unix, PathStyle::Windows)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == PathStyle::Unix ? "Unix" : "Windows");
    });

// A bundle moved into a folder whose name a server would cut: each relocated value, quoted or
// not before, is read back by the server's own parser as the one new path.
class RelocationReadBackTest : public ::testing::TestWithParam<const char*> {};

// Here the bundle really lies in a folder with the awkward name and the base is derived from that
// same folder, so the written and the actual path agree. The values tested are ones that
// relocation changes and the apply does not set itself, so they go through its quoting and not
// through that of the template keys.
TEST_P(RelocationReadBackTest, EachServerReadsTheMovedValueWhole) {
  const bool php = ToolPresent("php"), mysql = ToolPresent("my_print_defaults"),
             apache = ToolPresent("apache2") &&
                      std::system((std::string("test -f ") + kApacheMpm).c_str()) == 0;
  if (!php && !mysql && !apache) GTEST_SKIP() << "none of php, my_print_defaults, apache2";
  TempDir outer;
  outer.MakeDir(GetParam());
  // The code under test expects the bundle's folder with a closing separator, which Path does not
  // give for a plain name.
  const std::string appDir = outer.Path(GetParam()) + "\\";
  for (const char* folder : {"php", "mysql", "apache", "apache\\conf"})
    outer.MakeDir(std::string(GetParam()) + "\\" + folder);
  const auto write = [&](const char* file, const char* text) {
    outer.Write(std::string(GetParam()) + "\\" + file, text);
  };
  // extension_dir has no quotes and include_path has them. A new folder with blanks, "#" or ";"
  // needs quotes around the first, while the second must not end up with two pairs.
  write("php\\php.ini",
        "[PHP]\nextension_dir = C:\\old\\tw\\php\\ext\ninclude_path = \".;C:\\old\\tw\\pear\"\n");
  write("mysql\\my.ini", "[mysqld]\ndatadir = C:\\\\old\\\\tw\\\\mysql\\\\data\n");
  // The paths are unquoted in three directives of different form: a plain argument, one closed by
  // ">", and a second argument after a first that must stay as it is.
  write("apache\\conf\\httpd.conf",
        "ServerRoot \"C:/old/tw\"\nDocumentRoot C:/old/tw/htdocs\n<Directory C:/old/tw/htdocs>\n"
        "</Directory>\nAlias /x/ C:/old/tw/x/\n");
  FakeApplySystem system;
  system.facts = ServerFacts{FileVersion{8, 2}, true, 19045};
  // Without it the folder "a;b" would be refused for tmpdir and none of the files would be
  // written.
  system.shortPath = outer.Path("AB5C~1") + "\\";  // for tmpdir, which ";" would split
  RecordingReport report;
  ApplyConfiguration(appDir, DeriveBaseDir(appDir, PathStyle::Windows), PathStyle::Windows, system,
                     report);
  ASSERT_EQ(report.events, std::vector<std::string>{"completed"});

  // The new folder in each spelling the files used.
  const std::string root = appDir.substr(0, appDir.size() - 1);
  // Natively the path mixes both separators, so one spelling with slashes throughout is made first
  // and the one with backslashes from it.
  const std::string forward = ReplaceAll(root, "\\", "/"), back = ReplaceAll(forward, "/", "\\");
  const auto read = [&](const char* file) { return outer.Read(std::string(GetParam()) + "\\" + file); };
  if (php) {
    EXPECT_EQ(Output("php -n -c '" + Posix(appDir + "php\\php.ini") +
                     "' -r 'echo ini_get(\"extension_dir\"), \"|\", ini_get(\"include_path\");'"),
              back + "\\php\\ext|.;" + back + "\\pear")
        << read("php\\php.ini");
  }
  if (mysql) {
    const std::vector<std::string> options = MySqlOptions(appDir + "mysql\\my.ini", "mysqld");
    // Stops before front() is called on an empty list, and shows the file that gave no options.
    ASSERT_FALSE(options.empty()) << read("mysql\\my.ini");
    // datadir stood in the group before the apply added its own keys, so it comes first.
    EXPECT_EQ(options.front(), "--datadir=" + back + "\\mysql\\data") << read("mysql\\my.ini");
  }
  if (apache) {
    const std::string httpd = read("apache\\conf\\httpd.conf");
    std::string directory = Line(httpd, "<Directory");
    // 10 is the length of "<Directory". What lies between it and the last ">" is the argument with
    // its leading blank and any quotes.
    directory = directory.substr(10, directory.rfind('>') - 10);
    std::string alias = Line(httpd, "Alias");
    // "Alias " takes the places 0 to 5 and "/x/" begins at 6, so the next blank after that starts
    // the second argument, the path.
    alias = alias.substr(alias.find(' ', 6));
    // Define takes one or two words: a value cut at a blank stops the parse with another error.
    const std::pair<std::string, std::string> probes[] = {
        {Line(httpd, "DocumentRoot").substr(12), forward + "/htdocs"},
        {directory, forward + "/htdocs"},
        {alias, forward + "/x/"}};
    // Each argument is given to Define, with its own leading blank as the separator, and read out
    // again through Error. A path cut at a blank would hand Define too many words, and a path cut
    // elsewhere would come back shorter than meant.
    for (const auto& [argument, meant] : probes)
      EXPECT_EQ(ApacheArgument(outer, "Define PROBE" + argument + "\nError \"${PROBE}\""), meant)
          << httpd;
  }
}

// The folders' names hold blanks and letters that a test's name may not have, so the cases are
// named by their index.
INSTANTIATE_TEST_SUITE_P(Folders, RelocationReadBackTest,
                         ::testing::Values("John Smith (x86) #1", "a;b", "Сервер 開発"),
                         [](const auto& info) { return std::to_string(info.index); });


// Apache reads the first line of each file written as a directive: the marks are gone.
TEST(ApacheReadBackTest, EachFileWrittenBeginsWithADirective) {
  if (!ToolPresent("apache2") || std::system((std::string("test -f ") + kApacheMpm).c_str()) != 0)
    GTEST_SKIP() << "no apache2";
  TempDir dir;
  dir.MakeDir("apache");
  dir.MakeDir("apache\\conf");
  dir.MakeDir("conf");
  dir.MakeDir("conf\\extra");
  const std::string mark(kUtf8Bom);
  // The first line is itself a directive right behind the mark, so a mark that stayed would spoil
  // it. It also loads the module that Apache needs for the check below.
  dir.Write("apache\\conf\\httpd.conf", mark + "LoadModule mpm_prefork_module " + kApacheMpm +
                                            "\r\nInclude conf/extra/*.conf\r\n");
  // An Error directive on the first line reports its text just when Apache recognises it as a
  // directive.
  dir.Write("conf\\extra\\site.conf", mark + "Error \"read as a directive\"\r\n");
  FakeApplySystem system;
  RecordingReport report;
  ApplyConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix,
                     system, report);
  // -d gives the test's folder as the server's root, which is where the relative Include is looked
  // up.
  const std::string out = Output("apache2 -t -d '" + Posix(dir.Dir()) + "' -f '" +
                                 Posix(dir.Path("apache\\conf\\httpd.conf")) + "'");
  // That the message comes from site.conf proves both files: httpd.conf had to be read beyond its
  // first line to get there.
  EXPECT_NE(out.find("site.conf:\nread as a directive"), std::string::npos) << out;
}

TEST(AppendedLogTest, OldestRunsGoUntilTheLogFits) {
  // Three runs, each with its header line, of 8, 9 and 10 bytes. The limits below are made from
  // these sizes.
  const std::string a = "=== 1\na\n", b = "=== 2\nbb\n", c = "=== 3\nccc\n";
  EXPECT_EQ(AppendedLog("", a, 100), a);
  EXPECT_EQ(AppendedLog(a + b, c, 100), a + b + c);
  // The limit is 19 and all three runs take 27, so the oldest goes as a whole and what remains
  // fits exactly. Runs are dropped at their headers and not cut in the middle.
  EXPECT_EQ(AppendedLog(a + b, c, b.size() + c.size()), b + c);
  EXPECT_EQ(AppendedLog(a + b, c, c.size()), c);
  EXPECT_EQ(AppendedLog(a + b, c, 3), c);  // a run bigger than the cap stays whole
}

// --- every file or none, and the user's copies ---------------------------------------------------

// A bundle moved from C:/old/tw whose httpd.conf includes its virtual hosts: php.ini, my.ini,
// the hosts' file and httpd.conf change, written in that order.
constexpr char kMovedHttpd[] =
    "ServerRoot \"C:/old/tw\"\r\nInclude conf/extra/httpd-vhosts.conf\r\n";
constexpr char kMovedVhosts[] = "<VirtualHost *:80>\n  DocumentRoot \"C:/old/tw/www\"\n</VirtualHost>\n";
constexpr char kVhostsConf[] = "conf\\extra\\httpd-vhosts.conf";
constexpr char kHttpd[] = "apache\\conf\\httpd.conf";

// Natively the Include walk spells the folder of an included file with backslashes as well.
std::string Backslashed(const std::string& path) { return ReplaceAll(path, "/", "\\"); }

// A moved bundle with an included file, for the tests about all or nothing. The order of writing
// matters here: httpd.conf comes last because its ServerRoot records the previous folder, which a
// second run needs if the first one failed.
class MovedApplyTest : public ApplyTest {
 protected:
  // Runs before each test and replaces MakeBundle's httpd.conf, while php.ini and my.ini keep
  // their usual texts and therefore their usual results.
  void SetUp() override {
    MakeBundle();
    dir.MakeDir("conf");
    dir.MakeDir("conf\\extra");
    dir.Write(kHttpd, kMovedHttpd);
    dir.Write(kVhostsConf, kMovedVhosts);
  }
  // Reads the bundle as it is at the moment of the call, so it has to be made after the test has
  // prepared its files and logs.
  ApplyPlan Plan() {
    return PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix),
                             PathStyle::Unix, system);
  }
  // The standard library takes a backslash as part of a name natively, so the path gets slashes
  // first; u8path keeps names outside ASCII right.
  std::filesystem::path FsPath(const std::string& relative) const {
    return std::filesystem::u8path(ReplaceAll(dir.Path(relative), "\\", "/"));
  }
  // Every file and folder under the test's folder by its relative name with backslashes, with
  // its bytes ("<folder>" for a folder).
  std::map<std::string, std::string> Files() const {
    // Comparing two such maps finds changed bytes as well as files that appeared or vanished, so a
    // leftover copy or temporary file needs no check of its own.
    std::map<std::string, std::string> files;
    const std::filesystem::path root = FsPath("");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string name =
          ReplaceAll(entry.path().lexically_relative(root).generic_u8string(), "/", "\\");
      files[name] = entry.is_directory() ? "<folder>" : dir.Read(name);
    }
    return files;
  }
  // The hosts' file and httpd.conf as the move writes them.
  std::string MovedVhosts(const ApplyPlan& plan) const {
    // The new root depends on the temporary folder and is known just from the plan, so the
    // expected text cannot be a constant.
    return ReplaceAll(kMovedVhosts, "C:/old/tw", ReplaceAll(plan.newRoot, "\\", "/"));
  }
};

// Apache would read a file of hosts made read-only with the previous folder for good, were
// httpd.conf, the only record of that folder, written before it.
TEST_F(MovedApplyTest, AReadOnlyIncludedFileChangesNothingAndASecondRunCompletesTheMove) {
  // One copy is recorded in ravelto's log and may be replaced, the other is not and belongs to the
  // user. The first run must leave both as they were, and the second must treat them differently.
  dir.Write("php\\php.ini.bak", "ravelto's earlier copy");
  LogEarlierCopies(dir, {{"php\\php.ini.bak", "ravelto's earlier copy"}});
  dir.Write("apache\\conf\\httpd.conf.bak", "the user's own copy");
  dir.MakeReadOnly(kVhostsConf);
  // Taken after the file was made read-only and before the apply, so it is the exact state to
  // which a failed apply has to return.
  const std::map<std::string, std::string> before = Files();
  try {
    Apply(PathStyle::Unix);
    FAIL() << "the apply went through a read-only " << kVhostsConf;
  } catch (const AppError& e) {
    // The message is rebuilt with backslashes because an included file's path may come with
    // slashes; the expected path is treated alike.
    ExpectFailure(AppError(Backslashed(e.what())),
                  "Cannot create file \"" + Backslashed(dir.Path(kVhostsConf)) + "\". ",
                  ". Ни один файл не изменён");
  }
  // php.ini.bak had been replaced by a new copy before the failure, so putting back means
  // restoring its earlier bytes and not just deleting it.
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(report.events.empty());

  std::filesystem::permissions(FsPath(kVhostsConf), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  const ApplyPlan plan = Plan();
  // The second plan still finds the previous folder, because httpd.conf kept its old ServerRoot
  // through the failed run.
  ASSERT_EQ(plan.oldRoot, "C:/old/tw");
  WritePlan(plan, report);
  EXPECT_EQ(report.events, std::vector<std::string>{"completed"});
  EXPECT_EQ(dir.Read(kVhostsConf), MovedVhosts(plan));
  EXPECT_EQ(dir.Read(kHttpd).find("C:/old/tw"), std::string::npos) << dir.Read(kHttpd);
  EXPECT_EQ(dir.Read("conf\\extra\\httpd-vhosts.conf.bak"), kMovedVhosts);
  // ravelto's own copy now holds the text from before this run. For httpd.conf the user's copy is
  // left alone and the new one goes beside it as .1.bak.
  EXPECT_EQ(dir.Read("php\\php.ini.bak"), kPhpIni);
  EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf.bak"), "the user's own copy");
  EXPECT_EQ(dir.Read("apache\\conf\\httpd.conf.1.bak"), kMovedHttpd);
}

// Writes through the real file functions but for the calls a test names, which fail.
class FaultyWriter : public PlanWriter {
 public:
  // call: "replace" or "remove"; nth: which of that call's uses on the file fails, from 1.
  struct Fault {
    const char* call;
    std::string path;
    // Counted separately for each call and file. Within one apply the first "replace" of a file
    // writes it and the second puts it back, so 2 makes the rollback fail.
    int nth;
  };
  explicit FaultyWriter(std::vector<Fault> faults) : faults_(std::move(faults)) {}

  // A call that fails does not reach the real function, so the file keeps its bytes as after a
  // refused write.
  FileResult Replace(const std::string& path, const std::string& bytes) const override {
    return Faulty("replace", path) ? kFailed : PlanWriter::Replace(path, bytes);
  }
  FileResult Remove(const std::string& path) const override {
    return Faulty("remove", path) ? kFailed : PlanWriter::Remove(path);
  }

  // Its text turns up in the messages expected below, so they do not depend on the system's
  // language.
  static inline const FileResult kFailed{false, 5, "Сбой"};

 private:
  bool Faulty(const char* call, const std::string& path) const {
    // Each call is counted, also those that no fault names, or nth would not mean the nth use.
    // Paths are compared with backslashes throughout, because those of included files may be
    // spelled with slashes.
    const int nth = ++calls_[std::string(call) + " " + Backslashed(path)];
    for (const Fault& f : faults_)
      if (f.call == std::string_view(call) && Backslashed(f.path) == Backslashed(path) &&
          f.nth == nth)
        return true;
    return false;
  }

  std::vector<Fault> faults_;
  // Mutable because the writer's methods are const. The counts belong to the object, so each test
  // needs a new writer.
  mutable std::map<std::string, int> calls_;
};

// Which calls fail, the message for the user and what remains different afterwards. An empty
// leftChanged demands that everything is as it was.
struct RollbackCase {
  const char* name;
  std::vector<std::tuple<const char*, const char*, int>> faults;  // call, file, nth
  const char* message;  // "{dir}" the test's folder
  std::vector<std::pair<const char*, const char*>> leftChanged;  // file, its bytes then
};

class RollbackTest : public MovedApplyTest, public ::testing::WithParamInterface<RollbackCase> {};

TEST_P(RollbackTest, EveryFileIsPutBackOrNamedAsLeftChanged) {
  const RollbackCase& c = GetParam();
  std::vector<FaultyWriter::Fault> faults;
  for (const auto& [call, file, nth] : c.faults) faults.push_back({call, dir.Path(file), nth});
  // Starts from the state before the apply and puts in just the named differences, so all files
  // that are not named must be unchanged, and a copy that is not named must be gone.
  std::map<std::string, std::string> expected = Files();
  for (const auto& [file, bytes] : c.leftChanged) expected[file] = bytes;
  const ApplyPlan plan = Plan();
  try {
    WritePlan(plan, report, FaultyWriter(faults));
    FAIL() << "the apply went through";
  } catch (const AppError& e) {
    EXPECT_EQ(Backslashed(e.what()), Backslashed(ReplaceAll(c.message, "{dir}", dir.Dir())));
  }
  EXPECT_EQ(Files(), expected);
  EXPECT_TRUE(report.events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RollbackTest,
    ::testing::Values(
        RollbackCase{"FirstFile", {{"replace", "php\\php.ini", 1}},
                     "Unable to write to {dir}php\\php.ini. Ни один файл не изменён", {}},
        RollbackCase{"ACopy", {{"replace", "mysql\\my.ini.bak", 1}},
                     "Unable to write to {dir}mysql\\my.ini.bak. Ни один файл не изменён", {}},
        RollbackCase{"IncludedFile", {{"replace", kVhostsConf, 1}},
                     "Cannot create file \"{dir}conf\\extra\\httpd-vhosts.conf\". Сбой. Ни один "
                     "файл не изменён",
                     {}},
        RollbackCase{"HttpdConfLast", {{"replace", kHttpd, 1}},
                     "Cannot create file \"{dir}apache\\conf\\httpd.conf\". Сбой. Ни один файл не "
                     "изменён",
                     {}},
        // Not reached: httpd.conf, the record of the previous folder, would have had to be put
        // back had it been written before the file that failed.
        RollbackCase{"HttpdConfNotReached",
                     {{"replace", kVhostsConf, 1}, {"replace", kHttpd, 2}},
                     "Cannot create file \"{dir}conf\\extra\\httpd-vhosts.conf\". Сбой. Ни один "
                     "файл не изменён",
                     {}},
        // Nor a file whose copy failed: it changes only with its copy beside it.
        RollbackCase{"AFileNotReachedBeforeItsCopy",
                     {{"replace", "mysql\\my.ini.bak", 1}, {"replace", "mysql\\my.ini", 2}},
                     "Unable to write to {dir}mysql\\my.ini.bak. Ни один файл не изменён", {}},
        // The file keeps its copy, where its previous text then is.
        RollbackCase{"PuttingBackAFile",
                     {{"replace", kVhostsConf, 1}, {"replace", "php\\php.ini", 2}},
                     "Cannot create file \"{dir}conf\\extra\\httpd-vhosts.conf\". Сбой. Не удалось "
                     "вернуть как было: {dir}php\\php.ini (Сбой; прежний текст — в "
                     "{dir}php\\php.ini.bak). Остальные файлы не изменены",
                     {{"php\\php.ini", kUnixResult.phpIni}, {"php\\php.ini.bak", kPhpIni}}},
        RollbackCase{"RemovingACopy",
                     {{"replace", kHttpd, 1}, {"remove", "mysql\\my.ini.bak", 1}},
                     "Cannot create file \"{dir}apache\\conf\\httpd.conf\". Сбой. Не удалось "
                     "вернуть как было: {dir}mysql\\my.ini.bak (Сбой). Остальные файлы не "
                     "изменены",
                     {{"mysql\\my.ini.bak", kMyIni}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The log is written on Written: before the missing files and the completion, and not at all
// when the apply failed.
class OrderedReport : public RecordingReport {
 public:
  // The shared RecordingReport does not record this call, so the other tests can expect
  // "completed" alone.
  void Written(const ApplyPlan&) override { events.push_back("written"); }
};

// No httpd.conf is made, so the list ends in a missing file in both rounds. With my.ini absent as
// well, "written" must still precede both reports.
TEST(WrittenTest, IsToldAfterTheWritesAndBeforeTheMissingFilesOrTheCompletion) {
  for (const bool withMyIni : {true, false}) {
    TempDir dir;
    dir.MakeDir("php");
    dir.MakeDir("mysql");
    dir.Write("php\\php.ini", kPhpIni);
    if (withMyIni) dir.Write("mysql\\my.ini", kMyIni);
    OrderedReport report;
    ApplyConfiguration(dir.Dir(), "/srv", PathStyle::Unix, FakeApplySystem(), report);
    std::vector<std::string> expected{"written"};
    if (!withMyIni) expected.push_back("missing " + dir.Path("mysql\\my.ini"));
    expected.push_back("missing " + dir.Path("apache\\conf\\httpd.conf"));
    EXPECT_EQ(report.events, expected);
  }
}

// The exception leaves before any callback, so a log kept on Written gets no entry for a run that
// changed nothing.
TEST(WrittenTest, IsNotToldWhenTheApplyFails) {
  TempDir dir;
  dir.MakeDir("php");
  dir.Write("php\\php.ini", kPhpIni);
  dir.MakeReadOnly("php\\php.ini");
  OrderedReport report;
  EXPECT_THROW(ApplyConfiguration(dir.Dir(), "/srv", PathStyle::Unix, FakeApplySystem(), report),
               AppError);
  EXPECT_TRUE(report.events.empty());
}

// The files beside php.ini, what ravelto's log says about them and the name that follows. A file
// counts as ravelto's own if the log records it under the same name with the same bytes.
struct CopyCase {
  const char* name;
  // Files beside php.ini before the apply, by their ending ("" for a folder), and the copies an
  // earlier run's log records, by their ending and bytes.
  std::vector<std::pair<const char*, const char*>> present, logged;
  const char* copy;  // the ending of the copy's name
  bool written;      // false: the file there holds php.ini's previous text already
};

class CopyNameTest : public ApplyTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyNameTest, TheUsersFilesStayAndTheListAndLogNameTheCopy) {
  const CopyCase& c = GetParam();
  const std::string php = "php\\php.ini";
  MakeBundle();
  for (const auto& [ending, bytes] : c.present) {
    // An empty text stands for a folder, which cannot be overwritten by a copy and so takes up the
    // name.
    if (*bytes) {
      dir.Write(php + ending, bytes);
    } else {
      dir.MakeDir(php + ending);
    }
  }
  std::vector<std::pair<std::string, std::string>> logged;
  for (const auto& [ending, bytes] : c.logged) logged.emplace_back(php + ending, bytes);
  // Without recorded copies there is no log at all, as on a first run.
  if (!logged.empty()) LogEarlierCopies(dir, logged);

  const ApplyPlan plan =
      PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\srv\\", PathStyle::Unix), PathStyle::Unix,
                        system);
  ASSERT_FALSE(plan.files.empty());
  // php.ini is first in the plan, so front() is the file these cases are about.
  ASSERT_EQ(plan.files.front().name, php);
  const std::string copy = php + c.copy;
  EXPECT_EQ(plan.files.front().backupName, copy);
  const std::string line = php + ", резервная копия: " + copy + "\r\n";
  EXPECT_NE(ChangeListText(plan).find(line), std::string::npos) << ChangeListText(plan);
  WritePlan(plan, report);
  ASSERT_EQ(report.events, std::vector<std::string>{"completed"});
  // Holds whether the copy was just written or a file with that text was there before: in both
  // cases the previous text can be found under the name given to the user.
  EXPECT_EQ(dir.Read(copy), kPhpIni);
  for (const auto& [ending, bytes] : c.present) {
    // The file that serves as the copy is left out, as it may have been replaced. The others must
    // keep their bytes.
    if (*bytes && php + ending != copy) {
      EXPECT_EQ(dir.Read(php + ending), bytes) << ending;
    }
  }
  const std::string run = RunLogText(plan, "2024-05-06 07:08:09");
  EXPECT_NE(run.find(line), std::string::npos) << run;
  // The next plan reads this log, so the run has to be added before it is made.
  ASSERT_TRUE(AppendToLog(dir.Dir(), run));

  // A later move finds the copy it wrote its own, and one it found in place the user's.
  const ApplyPlan later =
      PlanConfiguration(dir.Dir(), DeriveBaseDir("C:\\later\\", PathStyle::Unix), PathStyle::Unix,
                        system);
  ASSERT_FALSE(later.files.empty());
  // After the move to C:\later php.ini changes again and needs a copy. One that this run wrote is
  // in the log and is used again. One that was merely found in place was not recorded as
  // ravelto's, so another name is chosen and the file stays.
  if (c.written) {
    EXPECT_EQ(later.files.front().backupName, copy);
  } else {
    EXPECT_NE(later.files.front().backupName, copy);
  }
}

// An edited copy no longer has the recorded bytes and counts as the user's. The same bytes under
// another name do not count as ravelto's either: with .bak present and .1.bak recorded, the new
// copy goes to .1.bak. In the last case .bak already holds php.ini's text, so nothing has to be
// written.
INSTANTIATE_TEST_SUITE_P(
    Names, CopyNameTest,
    ::testing::Values(
        CopyCase{"NothingThere", {}, {}, ".bak", true},
        CopyCase{"TheUsersCopyStays", {{".bak", "mine"}}, {}, ".1.bak", true},
        CopyCase{"FirstFreeName", {{".bak", "mine"}, {".1.bak", "mine too"}}, {}, ".2.bak", true},
        CopyCase{"AFolderOfTheName", {{".bak", ""}}, {}, ".1.bak", true},
        CopyCase{"RaveltosEarlierCopyIsReplaced", {{".bak", "earlier"}}, {{".bak", "earlier"}},
                 ".bak", true},
        CopyCase{"RaveltosCopyChangedSinceIsTheUsers", {{".bak", "edited"}},
                 {{".bak", "earlier"}}, ".1.bak", true},
        CopyCase{"RecordedUnderAnotherName", {{".bak", "earlier"}}, {{".1.bak", "earlier"}},
                 ".1.bak", true},
        CopyCase{"RaveltosLaterCopyIsReused", {{".bak", "mine"}, {".1.bak", "earlier"}},
                 {{".1.bak", "earlier"}}, ".1.bak", true},
        CopyCase{"TheSameTextIsTheCopyAlready", {{".bak", kPhpIni}}, {}, ".bak", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
