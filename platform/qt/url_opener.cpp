/*
 * Starts xdg-open for an address and, when that ends early with a failure, starts the program
 * registered for HTML instead. open_url returns once the process runs; the verdict comes later,
 * when the finished signal reaches opener_failed. The fallback works on its own thread, from
 * desktop file id to desktop file to its command line, and gives up quietly at the first step that
 * yields nothing.
 */
#include "url_opener.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <fstream>

#include "platform_qt/desktop_entry.h"

namespace platform::qt {
namespace {

// Reads at most limit bytes of a file; desktop files are small.
std::string read_small_file(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    // Cut to what was really read; a file that could not be opened leaves the text empty.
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
    // These waits block, for up to about nine seconds in all, which is why the function is called
    // on the look-up thread.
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

bool opener_failed(bool normal_exit, int exit_code, std::int64_t ran_ms) {
    // Exit code 3 after 200 ms is a failure; the same code after 5000 ms or more is not, nor is a
    // normal exit with code 0 at any time.
    return ran_ms < kOpenerVerdictMs && (!normal_exit || exit_code != 0);
}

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
    QElapsedTimer running;
    running.start();
    // The handler runs after open_url has returned, so it holds its own copies of the address and
    // the started timer. The process is still emitting its signal here, hence deleteLater instead
    // of delete.
    QObject::connect(process, &QProcess::finished, [process, address, running](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (opener_failed(status == QProcess::NormalExit, code, running.elapsed())) open_with_html_viewer(address);
    });
    return true;
}

bool open_with_html_viewer(const std::string& address) {
    QThread* lookup = QThread::create([address] {
        const std::string id = default_html_desktop_id();
        if (id.empty()) return;
        const std::string file = find_desktop_file(id, xdg_data_dirs());
        if (file.empty()) return;
        const std::optional<std::string> exec = desktop_entry_exec(read_small_file(file, 1 << 20));
        if (!exec) return;
        const std::vector<std::string> command = command_for_address(*exec, address);
        if (command.empty()) return;

        QStringList arguments;
        // The first element is the program; the others are passed as separate arguments, with no
        // shell to split or expand them.
        for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
        QProcess viewer;
        viewer.setProgram(QString::fromStdString(command.front()));
        viewer.setArguments(arguments);
        viewer.setStandardInputFile(QProcess::nullDevice());
        viewer.setStandardOutputFile(QProcess::nullDevice());
        // Detached, the viewer outlives this local QProcess, whose destructor would kill a child
        // started in the ordinary way.
        viewer.startDetached();
    });
    if (lookup == nullptr) return false;
    QObject::connect(lookup, &QThread::finished, lookup, &QObject::deleteLater);
    lookup->start();
    // A short look-up may already be over, so finished counts as started too.
    return lookup->isRunning() || lookup->isFinished();
}

}  // namespace platform::qt
