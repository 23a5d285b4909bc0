// The real print service against what goes wrong with a print system: a
// destination that rejects the job, a print service that stops answering or
// drops the connection mid-job, and a disk that fills while the PDF is
// written. Each ends in a failure the job can log, promptly, with nothing
// left behind. Needs the fixture print_service (cupsd with a PDF printer).
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/cups_print_service.h"

namespace huepad {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A picture to print: 8 x 4 pixels of one colour.
struct Picture {
    std::vector<uint8_t> bits = std::vector<uint8_t>(32, 1);
    uint32_t table[256] = {0, 0x3366CC};
    DibImage image() const { return {bits.data(), 8, 4, 8}; }
};

// Runs a document through `device` up to `end_doc`; the result of the first
// call that failed (0) or end_doc's.
int PrintOnePage(PrintDevice& device) {
    Picture p;
    if (device.start_doc("Huepad: Printing") <= 0) return 0;
    if (device.start_page() <= 0) return 0;
    device.stretch_dib({100, 100, 800, 400}, p.image(), 8, p.table);
    if (device.end_page() <= 0) return 0;
    return device.end_doc();
}

void UseServer(const std::string& server) {
    setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(nullptr);  // read it again from the environment
}

// A local TCP port that takes connections and then never answers (as a
// hung print service does), or closes each one at once (one that died
// mid-job).
class FakeServer {
public:
    enum class Kind { Silent, Hangs_up };
    explicit FakeServer(Kind kind) : m_kind(kind) {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_fd, 16);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        if (m_kind == Kind::Hangs_up) {
            m_thread = std::thread([this] {
                while (!m_stop) {
                    const int c = accept(m_fd, nullptr, nullptr);
                    if (c >= 0) close(c);
                }
            });
        }
    }
    ~FakeServer() {
        m_stop = true;
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        if (m_thread.joinable()) m_thread.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    Kind m_kind;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class CupsServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A second PDF printer that refuses every job.
        ASSERT_EQ(std::system("lpadmin -p HuepadRejects -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd "
                              "2>/dev/null && cupsreject HuepadRejects"),
                  0);
        // A printer set up without any PPD (a raw queue): no media, no
        // resolution, no default of its own to ask for.
        ASSERT_EQ(std::system("lpadmin -p HuepadNoPpd -E -v cups-pdf:/ 2>/dev/null"), 0);
    }
    static void TearDownTestSuite() {
        // Best effort: a printer already gone is as good as one removed.
        [[maybe_unused]] const int rejects = std::system("lpadmin -x HuepadRejects");
        [[maybe_unused]] const int no_ppd = std::system("lpadmin -x HuepadNoPpd");
    }
    void SetUp() override {
        const char* server = std::getenv("CUPS_SERVER");
        m_hadServer = server != nullptr;
        if (server) m_server = server;
        cupsSetServer(nullptr);
        char pattern[] = "/tmp/huepad-cups-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        if (m_hadServer)
            setenv("CUPS_SERVER", m_server.c_str(), 1);
        else
            unsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
        fs::remove_all(m_dir);
    }
    bool m_hadServer = false;
    std::string m_server;
    fs::path m_dir;
};

TEST_F(CupsServiceTest, TheDefaultPrinterIsFoundWithItsMediaAndTakesTheJob) {
    auto service = CreateCupsPrintService();
    const auto settings = service->default_settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->destination, "PDF");
    // cups-pdf's own default is A4 (not the Letter libcups answers first).
    EXPECT_EQ(settings->media.width, 20990);
    EXPECT_EQ(settings->media.length, 29704);
    EXPECT_EQ(settings->dpi, 300);
    bool listed = false;
    for (const PrintDestination& d : service->destinations()) listed = listed || (d.name == "PDF" && d.is_default);
    EXPECT_TRUE(listed);
    PrintSettings landscape = *settings;
    landscape.landscape = true;
    auto device = service->create_device(landscape);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->printable_area().width, 3508);
    EXPECT_EQ(device->printable_area().height, 2479);
    EXPECT_EQ(PrintOnePage(*device), 1) << device->last_error();
}

TEST_F(CupsServiceTest, ADestinationThatRejectsTheJobFailsAndLeavesNothing) {
    auto service = CreateCupsPrintService();
    auto settings = service->settings_for("HuepadRejects");
    ASSERT_TRUE(settings);
    settings->landscape = true;
    auto device = service->create_device(*settings);
    ASSERT_TRUE(device);
    errno = 0;
    EXPECT_LE(PrintOnePage(*device), 0);
    EXPECT_NE(errno, 0);
    EXPECT_NE(device->last_error().find("refused"), std::string::npos) << device->last_error();
    device->abort_doc();
    device->abort_doc();
    EXPECT_EQ(device->saved_file(), "");
}

TEST_F(CupsServiceTest, APrinterWithoutAPpdGetsTheLocalePaperAndTakesTheJob) {
    auto service = CreateCupsPrintService();
    auto settings = service->settings_for("HuepadNoPpd");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->dpi, 300);
    EXPECT_GT(settings->media.width, 0);
    EXPECT_GT(settings->media.length, settings->media.width);
    settings->landscape = true;
    auto device = service->create_device(*settings);
    ASSERT_TRUE(device);
    EXPECT_GT(device->printable_area().width, device->printable_area().height);
    std::printf("no PPD: %s %d x %d hundredths of a mm\n", settings->media.name.c_str(), settings->media.width,
                settings->media.length);
    EXPECT_EQ(PrintOnePage(*device), 1) << device->last_error();
}

TEST_F(CupsServiceTest, APrintServiceThatStopsAnsweringOrHangsUpEndsInAFailure) {
    auto service = CreateCupsPrintService();
    auto settings = service->settings_for("PDF");
    ASSERT_TRUE(settings);
    settings->landscape = true;
    for (const auto kind : {FakeServer::Kind::Hangs_up, FakeServer::Kind::Silent}) {
        SCOPED_TRACE(kind == FakeServer::Kind::Silent ? "silent" : "hangs up");
        FakeServer fake(kind);
        UseServer(fake.address());
        const auto start = Clock::now();
        auto fresh = CreateCupsPrintService();
        EXPECT_FALSE(fresh->default_settings());
        EXPECT_TRUE(fresh->destinations().empty()) << "not asked again at once";
        auto device = service->create_device(*settings);
        ASSERT_TRUE(device);
        EXPECT_LE(PrintOnePage(*device), 0);
        EXPECT_FALSE(device->last_error().empty());
        device->abort_doc();
        // Bounded by the connection's limits, not by the print service.
        const auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("%s: failed after %.1f s\n", kind == FakeServer::Kind::Silent ? "silent" : "hangs up", seconds);
    }
}

// The program is ending (a termination signal) while the page is handed to
// a print service that does not answer: the hand-over stops waiting and
// fails as given up, not at its deadline, and nothing more is tried.
TEST_F(CupsServiceTest, AHandOverStopsWaitingWhenTheProgramEnds) {
    auto service = CreateCupsPrintService();
    auto settings = service->settings_for("PDF");
    ASSERT_TRUE(settings);
    settings->landscape = true;
    FakeServer fake(FakeServer::Kind::Silent);
    UseServer(fake.address());
    auto device = service->create_device(*settings);
    ASSERT_TRUE(device);
    Picture p;
    ASSERT_EQ(device->start_doc("Huepad: Printing"), 1);
    ASSERT_EQ(device->start_page(), 1);
    device->stretch_dib({100, 100, 800, 400}, p.image(), 8, p.table);
    ASSERT_EQ(device->end_page(), 1);
    std::thread ending([&device] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        device->cancel_wait();
    });
    errno = 0;
    EXPECT_LE(device->end_doc(), 0);
    const int error = errno;
    ending.join();
    EXPECT_EQ(error, ECANCELED);
    EXPECT_EQ(device->last_error(), "the program is ending");
    EXPECT_LE(device->end_doc(), 0) << "nothing more is handed over";
    device->abort_doc();
    EXPECT_EQ(device->saved_file(), "");
}

// Saving the page as a PDF file in the pictures folder: a program killed
// (SIGKILL, a crash) while the file is written leaves nothing there, not
// even a hidden temporary; a finished one leaves the one named file.
TEST_F(CupsServiceTest, APdfFileHasNoNameInThePicturesFolderUntilItIsFinished) {
    const auto write_page = [this](bool finish) {
        auto service = CreateCupsPrintService();
        PrintSettings settings = service->pdf_file_settings(m_dir.string());
        settings.landscape = true;
        auto device = service->create_device(settings);
        if (!device || device->start_doc("Huepad: Printing") <= 0 || device->start_page() <= 0) return 2;
        Picture p;
        device->stretch_dib({0, 0, 3000, 2000}, p.image(), 8, p.table);
        if (device->end_page() <= 0) return 3;
        if (!fs::is_empty(m_dir)) return 4;  // written, and still without a name
        if (!finish) _exit(9);               // killed here, nothing cleaned up
        return device->end_doc() > 0 && !device->saved_file().empty() ? 0 : 5;
    };
    const pid_t child = fork();
    if (child == 0) _exit(write_page(false));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
    EXPECT_TRUE(fs::is_empty(m_dir)) << "nothing left by the killed program";

    EXPECT_EQ(write_page(true), 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("Huepad page ", 0), 0u) << names[0];
    EXPECT_GT(fs::file_size(m_dir / names[0]), 0u);
}

TEST_F(CupsServiceTest, AFullDiskWhileThePdfIsWrittenFailsAndLeavesNoFile) {
    // In a child: a file size limit stands in for a full disk.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto service = CreateCupsPrintService();
        PrintSettings settings = service->pdf_file_settings(m_dir.string());
        settings.landscape = true;
        auto device = service->create_device(settings);
        if (!device) _exit(2);
        errno = 0;
        if (device->start_doc("Huepad: Printing") <= 0 || device->start_page() <= 0) _exit(3);
        Picture p;
        device->stretch_dib({0, 0, 3000, 2000}, p.image(), 8, p.table);
        for (int i = 0; i < 60; ++i) {
            // A varied picture, so the PDF is far beyond the limit.
            std::vector<uint8_t> noise(64 * 64);
            for (size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<uint8_t>((k * 7919 + i * 31) % 251);
            uint32_t table[256];
            for (int c = 0; c < 256; ++c) table[c] = static_cast<uint32_t>(c * 0x010203);
            device->stretch_dib({i * 50, i * 30, 64, 64}, {noise.data(), 64, 64, 64}, 8, table);
        }
        const int ended = device->end_page();
        const int error = errno;
        device->abort_doc();
        _exit(ended <= 0 && (error == EFBIG || error == ENOSPC) ? 0 : 10 + ended);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(m_dir)) << "no PDF and no temporary file left";
}

}  // namespace
}  // namespace huepad

namespace huepad {
namespace {

long VmSizeKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmSize:", 7) == 0) kb = std::strtol(line + 7, nullptr, 10);
    std::fclose(f);
    return kb;
}

// The sheet's memory does not grow with the paper: an A0 page (14043 x 9933
// device pixels, over half a gigabyte as a raster) prints to a PDF file under
// an address-space limit a little above what the process uses, and the
// picture lands on its rectangle of the sheet.
TEST_F(CupsServiceTest, AnA0SheetPrintsUnderAnAddressSpaceLimitWithThePictureInPlace) {
    const PrintMedia a0{"iso_a0_841x1189mm", 84100, 118900, 0, 0, 0, 0};
    const pid_t child = fork();
    if (child == 0) {
        auto service = CreateCupsPrintService();
        PrintSettings settings = service->pdf_file_settings(m_dir.string());
        settings.media = a0;
        settings.landscape = true;
        auto device = service->create_device(settings);
        if (!device) _exit(2);
        const PrintableArea area = device->printable_area();
        if (area.width != 14043 || area.height != 9933) _exit(3);
        // Room for the work of a page (images at their own size, cairo's
        // buffers, a thread), not for a raster of the sheet.
        const long used = VmSizeKb();
        if (used <= 0) _exit(4);
        const rlim_t cap = static_cast<rlim_t>(used + 200 * 1024) * 1024;
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(5);
        if (device->start_doc("Huepad: Printing") <= 0 || device->start_page() <= 0) _exit(6);
        // A picture the size of the print image, in one colour.
        std::vector<uint8_t> bits(856 * 546, 1);
        const uint32_t table[256] = {0, 0xCC3322};
        if (device->stretch_dib({3510, 1000, 7020, 4480}, {bits.data(), 856, 546, 856}, 8, table) != 546) _exit(7);
        if (device->end_page() <= 0) _exit(8);
        _exit(device->end_doc() > 0 && !device->saved_file().empty() ? 0 : 9);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(m_dir)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // Rendered at 6 dpi: a device pixel is 1/50 of a rendered one (A0
    // landscape: 280 x 199).
    const fs::path png = m_dir / "a0";
    ASSERT_EQ(
        std::system(("pdftoppm -r 6 -png -singlefile '" + files[0].string() + "' '" + png.string() + "'").c_str()), 0);
    // A rendered pixel as "r,g,b", each within 3 of `want` (the renderer's
    // colour conversion rounds a little); else the pixel it found.
    const auto pixel = [&](int x, int y, int r, int g, int b) {
        const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
        const std::string cmd = "convert '" + png.string() + ".png' -format '%[fx:round(255*" + at +
                                ".r)] %[fx:round(255*" + at + ".g)] %[fx:round(255*" + at + ".b)]' info:";
        std::FILE* p = popen(cmd.c_str(), "r");
        int got[3] = {-1, -1, -1};
        if (p) {
            if (std::fscanf(p, "%d %d %d", &got[0], &got[1], &got[2]) != 3) got[0] = -1;
            pclose(p);
        }
        const bool near = std::abs(got[0] - r) <= 3 && std::abs(got[1] - g) <= 3 && std::abs(got[2] - b) <= 3;
        return ::testing::AssertionResult(near) << got[0] << "," << got[1] << "," << got[2];
    };
    // The picture spans device x 3510..10530, y 1000..5480: rendered 70..210, 20..109.
    EXPECT_TRUE(pixel(140, 60, 204, 51, 34)) << "inside the picture";
    EXPECT_TRUE(pixel(73, 23, 204, 51, 34)) << "near its top-left corner";
    EXPECT_TRUE(pixel(207, 106, 204, 51, 34)) << "near its bottom-right corner";
    EXPECT_TRUE(pixel(66, 60, 255, 255, 255)) << "left of it";
    EXPECT_TRUE(pixel(214, 60, 255, 255, 255)) << "right of it";
    EXPECT_TRUE(pixel(140, 113, 255, 255, 255)) << "below it";
    EXPECT_TRUE(pixel(140, 16, 255, 255, 255)) << "above it";
}

}  // namespace
}  // namespace huepad
