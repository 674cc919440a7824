#include "platform/linux/wayland/portal/PortalScreenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include "platform/linux/LinuxFiles.h"
#include "platform/linux/wayland/portal/PortalBus.h"

namespace {

// A PNG of a desk of several 4K monitors stays far below this.
constexpr std::size_t kMaxScreenshotBytes = std::size_t{512} << 20;
// Qt refuses to decode pictures of more than 128 MB by default: one 8K monitor, or three 4K side by side,
// are past that.
constexpr int kDecodeLimitMegabytes = 2048;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsNewer(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

QImage LoadPicture(const std::string& path, std::string& why) {
    std::string bytes;
    if (ReadRegularFile(path.c_str(), bytes, kMaxScreenshotBytes) != FileReadResult::Ok) {
        why = "cannot read the portal's screenshot file " + path;
        return {};
    }
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    QImage image = reader.read();
    if (image.isNull()) {
        why =
            "the portal's screenshot file " + path + " is no picture: " + reader.errorString().toStdString();
        return {};
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

std::optional<std::string> FilePathOfUri(const std::string& uri, std::string& why) {
    constexpr std::string_view kScheme = "file://";
    if (uri.compare(0, kScheme.size(), kScheme) != 0) {
        why = "the screenshot's URI is not a local file: " + uri;
        return std::nullopt;
    }
    const std::size_t nPathStart = uri.find('/', kScheme.size());
    const std::string host = uri.substr(kScheme.size(), nPathStart - kScheme.size());
    if (nPathStart == std::string::npos || (!host.empty() && host != "localhost")) {
        why = "the screenshot's URI names no file of this machine: " + uri;
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = nPathStart; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '?' || c == '#') {
            why = "the screenshot's URI is not a plain file path: " + uri;
            return std::nullopt;
        }
        if (c != '%') {
            path += c;
            continue;
        }
        const int nHigh = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
        const int nLow = nHigh >= 0 ? HexValue(uri[i + 2]) : -1;
        if (nLow < 0 || (nHigh == 0 && nLow == 0)) {
            why = "the screenshot's URI has a bad escape: " + uri;
            return std::nullopt;
        }
        path += static_cast<char>(nHigh * 16 + nLow);
        i += 2;
    }
    return path;
}

// The portal writes a file for each screenshot, and some put it among the user's own pictures, so it is
// removed once read; but only a file that is surely the one made for this call: a regular file (not a
// symbolic link: lstat), owned by us, and last written after the call started. Whatever else the URI
// names (a picture the user kept, a link into another directory) is left alone.
bool RemoveScreenshotFile(const std::string& path, const timespec& callStart) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        !IsNewer(st.st_mtim, callStart))
        return false;
    return unlink(path.c_str()) == 0;
}

CPortalScreenshot::CPortalScreenshot(CPortalBus& bus) : m_bus(bus) {}

ScreenshotResult CPortalScreenshot::Take(int nTimeoutMs) {
    // The coarse clock is the one the kernel stamps files with: a file written after this moment never
    // carries an earlier time.
    timespec callStart{};
    clock_gettime(CLOCK_REALTIME_COARSE, &callStart);
    const PortalResponse response =
        m_bus.RequestAndWait({"org.freedesktop.portal.Screenshot",
                              "Screenshot",
                              {std::string(), PortalOptions{{"interactive", false}}}},
                             nTimeoutMs);
    switch (response.outcome) {
        case PortalOutcome::Success:
            break;
        case PortalOutcome::Cancelled:
        case PortalOutcome::Ended:
            return {ScreenshotOutcome::Refused, {}, "the portal refused the screenshot: " + response.why};
        case PortalOutcome::NoAnswer:
            return {ScreenshotOutcome::NoAnswer, {}, "the portal gave no screenshot in time"};
        case PortalOutcome::Failed:
            return {ScreenshotOutcome::Failed, {}, "the portal cannot take a screenshot: " + response.why};
    }
    const std::optional<std::string> uri = response.results.String("uri");
    if (!uri) {
        const std::string type = response.results.TypeOf("uri");
        return {ScreenshotOutcome::Failed,
                {},
                type.empty() ? "the portal's answer has no uri" : "the portal's uri is of type " + type};
    }
    std::string why;
    const std::optional<std::string> path = FilePathOfUri(*uri, why);
    if (!path) return {ScreenshotOutcome::Failed, {}, why};
    QImage image = LoadPicture(*path, why);
    RemoveScreenshotFile(*path, callStart);
    if (image.isNull()) return {ScreenshotOutcome::Failed, {}, why};
    return {ScreenshotOutcome::Taken, std::move(image), {}};
}
