#include "url_opener.h"

#include <QProcess>

#include <fstream>

#include "platform_qt/desktop_entry.h"

namespace platform::qt {
namespace {

// Reads at most limit bytes of a file; desktop files are small.
std::string read_small_file(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The desktop file id that xdg-mime names as the default for HTML, or "".
std::string default_html_desktop_id() {
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForStarted(3000)) return "";
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished(1000);
        return "";
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return "";
    const QByteArray out = query.readAllStandardOutput().left(4096);
    return out.split('\n').value(0).trimmed().toStdString();
}

}  // namespace

bool open_url(QObject* parent, const std::string& address) {
    auto* process = new QProcess(parent);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral("xdg-open"), {QString::fromStdString(address)});
    if (!process->waitForStarted(3000)) {
        delete process;
        return false;
    }
    QObject::connect(process, &QProcess::finished, [process, address](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0) open_with_html_viewer(address);
    });
    return true;
}

bool open_with_html_viewer(const std::string& address) {
    const std::string id = default_html_desktop_id();
    if (id.empty()) return false;
    const std::string file = find_desktop_file(id, xdg_data_dirs());
    if (file.empty()) return false;
    const std::optional<std::string> exec = desktop_entry_exec(read_small_file(file, 1 << 20));
    if (!exec) return false;
    const std::vector<std::string> command = command_for_address(*exec, address);
    if (command.empty()) return false;

    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
    QProcess viewer;
    viewer.setProgram(QString::fromStdString(command.front()));
    viewer.setArguments(arguments);
    viewer.setStandardInputFile(QProcess::nullDevice());
    viewer.setStandardOutputFile(QProcess::nullDevice());
    return viewer.startDetached();
}

}  // namespace platform::qt
