// A print server of the tests' own: cupsd with its configuration, spool and queues in a temporary folder,
// listening on a local socket, and printers whose jobs land in files there. The process's print client is
// pointed at it while it runs.
#pragma once

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/test_support.h"

namespace pvx::test {

// A PPD of a PDF printer with A4 paper at 600 dpi and margins of 18 points left and right and 36 points
// top and bottom; jobs in PDF pass to the device unfiltered.
inline constexpr const char* kTestPrinterPPD = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PVXTEST.PPD"
*Manufacturer: "Parvix"
*Product: "(Parvix Test)"
*ModelName: "Parvix Test PDF Printer"
*ShortNickName: "Parvix Test"
*NickName: "Parvix Test PDF Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 -"
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi/600 DPI: ""
*CloseUI: *Resolution
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/Letter: "18 36 594 756"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
)PPD";

inline constexpr const char* kFileBackend = R"SH(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct pvxfile "Unknown" "Test file"'
  exit 0
fi
target=${DEVICE_URI#pvxfile:}
if [ $# -ge 6 ]; then cat "$6" > "$target.part"; else cat > "$target.part"; fi && mv "$target.part" "$target"
)SH";

class TPrivatePrintServer {
public:
  TPrivatePrintServer() {
    // The backends run as another user, who must reach the printed files.
    chmod(fFolder.Path().c_str(), 0777);
    for (const char* sub : {"/state", "/cache", "/spool", "/tmp", "/out"}) {
      const std::string path = fFolder.Path() + sub;
      mkdir(path.c_str(), 0777);
      chmod(path.c_str(), 0777);
    }
    // The server's programs are the installed ones plus a backend of our own that writes each job into the
    // file its device address names (the scheduler's own file: devices left no output in this setup).
    const std::string bin = fFolder.File("bin");
    mkdir(bin.c_str(), 0755);
    mkdir((bin + "/backend").c_str(), 0755);
    for (const char* sub : {"filter", "daemon", "notifier", "monitor", "cgi-bin"})
      symlink((std::string("/usr/lib/cups/") + sub).c_str(), (bin + "/" + sub).c_str());
    WriteFileBytes(bin + "/backend/pvxfile", kFileBackend);
    chmod((bin + "/backend/pvxfile").c_str(), 0755);
    fSocket = fFolder.File("cups.sock");
    WriteFileBytes(fFolder.File("cupsd.conf"), "Listen " + fSocket +
                                                   "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                                   "DefaultAuthType None\nDefaultPaperSize A4\n"
                                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                                   "  </Limit>\n</Policy>\n");
    const std::string root = fFolder.Path();
    WriteFileBytes(fFolder.File("cups-files.conf"),
                   "ServerRoot " + root + "\nStateDir " + root + "/state\nCacheDir " + root + "/cache\nRequestRoot " +
                       root + "/spool\nTempDir " + root + "/tmp\nServerBin " + bin + "\nDataDir /usr/share/cups\n"
                       "AccessLog " + root + "/access_log\nErrorLog " + root + "/error_log\nPageLog " + root +
                       "/page_log\nPrintcap " + root + "/printcap\n");
    WriteFileBytes(fFolder.File("printer.ppd"), kTestPrinterPPD);
    if (access("/usr/sbin/cupsd", X_OK) != 0) {
      Error = "cupsd is not installed (Debian package cups-daemon)";
      return;
    }
    const std::string log = fFolder.File("cupsd.out");
    const std::string conf = fFolder.File("cupsd.conf");
    const std::string filesConf = fFolder.File("cups-files.conf");
    fPid = fork();
    if (fPid == 0) {
      if (freopen(log.c_str(), "w", stdout) == nullptr || freopen(log.c_str(), "a", stderr) == nullptr) _exit(126);
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (fPid < 0) {
      Error = "cannot start cupsd";
      return;
    }
    setenv("CUPS_SERVER", fSocket.c_str(), 1);
    cupsSetServer(fSocket.c_str());
    for (int attempt = 0; attempt < 200 && !Running(); ++attempt) {
      if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
        fPid = -1;
        break;
      }
      // lpstat answers 0 either way; only its words tell a running scheduler.
      if (RunCommand("LC_ALL=C lpstat -r 2>/dev/null").Output == "scheduler is running\n") fRunning = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!fRunning)
      Error = "cupsd did not start: " + ReadIfPresent(fFolder.File("cupsd.out")) +
              ReadIfPresent(fFolder.File("error_log"));
  }

  ~TPrivatePrintServer() {
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      waitpid(fPid, nullptr, 0);
    }
  }

  TPrivatePrintServer(const TPrivatePrintServer&) = delete;
  TPrivatePrintServer& operator=(const TPrivatePrintServer&) = delete;

  bool Running() const { return fRunning; }
  std::string Error;
  const std::string& Socket() const { return fSocket; }

  // The file into which the printer's jobs are written (device addresses take only ASCII letters and digits).
  std::string OutputOf(const std::string& printer) const {
    std::string file;
    for (char ch : printer) file += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return fFolder.Path() + "/out/" + file + ".pdf";
  }

  // A queue whose jobs go unchanged into OutputOf(name); with paper, it has the PPD above, else it is a raw
  // queue that tells no paper or resolution. True when the server accepted it; else Error says why.
  bool AddPrinter(const std::string& name, bool withPaper) {
    const std::string model =
        withPaper ? " -P " + ShellQuote(fFolder.File("printer.ppd")) + " -o media-default=iso_a4_210x297mm" : " -m raw";
    const TCommandResult result = RunCommand("lpadmin -p " + ShellQuote(name) + " -E -v " +
                                             ShellQuote("pvxfile:" + OutputOf(name)) + model + " 2>&1");
    if (result.Status != 0) Error = result.Output;
    return result.Status == 0;
  }

  // Waits until the server has no job left to do (bounded), then gives what the printer wrote.
  std::string WaitForOutput(const std::string& printer) const {
    for (int attempt = 0; attempt < 600; ++attempt) {
      const TCommandResult active = RunCommand("lpstat -o 2>/dev/null");
      if (active.Status == 0 && active.Output.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadIfPresent(OutputOf(printer));
  }

  static std::string ReadIfPresent(const std::string& path) {
    return access(path.c_str(), R_OK) == 0 ? ReadFileBytes(path) : std::string();
  }

private:
  TTempDir fFolder;
  std::string fSocket;
  pid_t fPid = -1;
  bool fRunning = false;
};

// One private server per test program, with a queue that has paper and a raw queue with a UTF-8 name.
// Tests skip only when the server cannot be started at all.
class PrintServerTest : public ::testing::Test {
protected:
  static inline const std::string kPaperPrinter = "Office_Laser";
  static inline const std::string kRawPrinter = "Drucker-B\xC3\xBCro";  // "Drucker-Büro" in UTF-8

  static void SetUpTestSuite() {
    Server = std::make_unique<TPrivatePrintServer>();
    Printers = Server->Running() && Server->AddPrinter(kPaperPrinter, true) && Server->AddPrinter(kRawPrinter, false);
  }
  static void TearDownTestSuite() { Server.reset(); }

  void SetUp() override {
    if (!Server->Running()) GTEST_SKIP() << "no print server for the printing tests: " << Server->Error;
    ASSERT_TRUE(Printers) << "the print server refused the test printers: " << Server->Error;
  }

  static inline std::unique_ptr<TPrivatePrintServer> Server;
  static inline bool Printers = false;
};

}  // namespace pvx::test
