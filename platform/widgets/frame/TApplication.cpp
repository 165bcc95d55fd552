#include "widgets/frame/TApplication.h"

#include "core/ExtractFileName.h"
#include "core/failures/EOutOfMemory.h"
#include "core/failures/Exception.h"
#include "core/lines/ReadOnlyFile.h"
#include "text/DisplayText.h"
#include "widgets/frame/DescriptorReserve.h"
#include "widgets/frame/ErrorBox.h"
#include "widgets/frame/PaintThreads.h"
#include "widgets/frame/StartupEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <exception>
#include <new>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

// The Qt application object, with every event's handling guarded.
class TApplication::GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv, TApplication &owner)
        : QApplication(argc, argv)
        , owner_(owner)
    { }

    TApplication &Owner() const { return owner_; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            TApplication::HandleException();
        }
        return true;
    }

private:
    TApplication &owner_;
};

namespace {

// Where no desktop can be reached, Qt ends the process from a fatal message with status 134;
// start-up failures end with status 1 and the start-up failure text instead.
void startupMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg) {
        // Qt's complaints about the runtime folder that is withheld on purpose.
        if (iniview::StartupEnvironment::Active()
            && message.startsWith(QLatin1String("QStandardPaths: ")))
            return;
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    const std::string text
        = TApplication::StartupFailureText(Exception(message.trimmed().toStdString()));
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    _exit(1);
}

QString executablePath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? QString::fromLocal8Bit(path, length) : QString();
}

// The MAINICON resource in each of its sizes; empty where the executable holds none, and then
// the desktop's standard application icon stays. The window's icon property lists the images
// in the order they were added, so the smallest, MAINICON itself, comes first: a reader that
// takes only the head of that long property (xprop does) still finds it.
QIcon mainIcon()
{
    const QDir icons(QStringLiteral(":/icons"));
    std::vector<std::pair<int, QString>> files;
    for (const QString &name : icons.entryList({ QStringLiteral("MAINICON*.png") }, QDir::Files)) {
        const QString path = icons.filePath(name);
        files.emplace_back(QImageReader(path).size().width(), path);
    }
    std::sort(files.begin(), files.end());
    QIcon icon;
    for (const auto &file : files)
        icon.addFile(file.second);
    return icon;
}

void showMessage(QWidget *over, const QString &caption, const QString &text)
{
    iniview::ErrorBox box(over, caption, text);
    box.exec();
}

} // namespace

TApplication::TApplication(int &argc, char **argv)
{
    iniview::PrepareProcess(); // once for the process, before any file is opened
    // Qt acts on options in its command line (-qwindowtitle, -style, -stylesheet,
    // -platformpluginpath...), and the viewer takes none: Qt gets the program's name alone.
    static char unnamed[] = "iniview";
    qtArgv_[0] = argc > 0 && argv[0] ? argv[0] : unnamed;
    const QtMessageHandler previous = qInstallMessageHandler(startupMessages);
    {
        const iniview::StartupEnvironment startup;
        qt_ = std::make_unique<GuardedApplication>(qtArgc_, qtArgv_, *this);
    }
    qInstallMessageHandler(previous);
    iniview::PaintThreads::Start();

    title_ = TitleFromPath(executablePath());
    QCoreApplication::setApplicationName(title_);
    QGuiApplication::setDesktopFileName(QStringLiteral("iniview"));
    if (const QIcon icon = mainIcon(); !icon.isNull())
        QGuiApplication::setWindowIcon(icon);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    auto *translator = new QTranslator(qt_.get());
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

TApplication::~TApplication()
{
    forms_.clear(); // the forms with their controls first, then the application object
    qt_.reset();
}

void TApplication::adopt(std::unique_ptr<TForm> form)
{
    TForm &adopted = *form;
    forms_.push_back(std::move(form));
    if (!mainForm_) {
        mainForm_ = &adopted;
        QObject::connect(&adopted, &TForm::Closed, qt_.get(), [this] { Terminate(); });
    }
}

void TApplication::created(TForm &form)
{
    Guard([&form] { form.DoCreate(); });
    if (&form == mainForm_)
        form.winId(); // the native window exists from now on, still hidden
}

void TApplication::Run()
{
    if (mainForm_)
        mainForm_->show();
    QApplication::exec();
}

void TApplication::Terminate()
{
    QMetaObject::invokeMethod(qt_.get(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::ShowException(const Exception &failure)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    showMessage(mainForm_, title_, iniview::DisplayText(DisplayMessage(failure.Message())));
}

void TApplication::WithCaughtFailure(const std::function<void(const Exception &)> &use)
{
    try {
        throw;
    } catch (const Exception &failure) {
        use(failure);
    } catch (const std::bad_alloc &) {
        use(iniview::EOutOfMemory());
    } catch (const std::exception &failure) {
        use(Exception(failure.what()));
    } catch (...) {
        use(Exception("Unknown failure"));
    }
}

void TApplication::HandleException()
{
    WithCaughtFailure([](const Exception &failure) {
        if (auto *application = dynamic_cast<GuardedApplication *>(QCoreApplication::instance())) {
            application->Owner().ShowException(failure);
            return;
        }
        // No frame to show it: passing over it in silence would hide the failure.
        const std::string text = StartupFailureText(failure);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}

void TApplication::Guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        HandleException();
    }
}

QString TApplication::TitleFromPath(const QString &executablePath)
{
    const QByteArray path = executablePath.toUtf8();
    const std::string_view file
        = iniview::ExtractFileName(std::string_view(path.constData(), path.size()));
    QString name = QString::fromUtf8(file.data(), qsizetype(file.size()));
    const qsizetype stop = name.indexOf(u'.');
    if (stop >= 0)
        name.truncate(stop);
    return name.left(1) + name.mid(1).toLower();
}

std::string TApplication::DisplayMessage(const std::string &message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string TApplication::StartupFailureText(const Exception &failure)
{
    // The failing code is where the failure was raised; its module and offset come from the
    // dynamic loader.
    const void *origin = failure.Origin();
    Dl_info module {};
    std::string moduleName = "iniview";
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(origin);
    if (origin && dladdr(origin, &module) && module.dli_fname) {
        moduleName = std::string(iniview::ExtractFileName(module.dli_fname));
        offset -= reinterpret_cast<std::uintptr_t>(module.dli_fbase);
    }
    char address[32];
    std::snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(offset));
    const std::string &message = failure.Message();
    const bool stop = message.empty() || message.back() == '.';
    return "Exception " + std::string(failure.ClassName()) + " in module " + moduleName + " at "
        + address + ".\r\n" + message + (stop ? "" : ".") + "\r\n";
}

int TApplication::Execute(int &argc, char **argv, const std::function<void(TApplication &)> &entry)
{
    std::unique_ptr<TApplication> application;
    std::string failureText;
    try {
        const iniview::DescriptorReserve descriptors; // counted before Qt opens any
        descriptors.RequireForBox();
        application = std::make_unique<TApplication>(argc, argv);
        descriptors.RequireForSession(); // now that the box can be shown
        entry(*application);
        application.reset();
        return 0;
    } catch (...) {
        WithCaughtFailure([&failureText](const Exception &failure) {
            failureText = StartupFailureText(failure);
        });
    }
    std::fwrite(failureText.data(), 1, failureText.size(), stderr);
    if (application)
        showMessage(application->mainForm_, QStringLiteral("Application Error"),
            iniview::DisplayText(failureText));
    return 1;
}
