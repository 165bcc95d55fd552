#include "widgets/frame/TApplication.h"

#include "core/ExtractFileName.h"
#include "core/failures/Exception.h"
#include "core/lines/ReadOnlyFile.h"
#include "text/DisplayText.h"
#include "widgets/base/ErrorBox.h"
#include "widgets/base/FailureText.h"
#include "widgets/base/Guard.h"
#include "widgets/base/GuardedApplication.h"
#include "widgets/frame/DescriptorReserve.h"
#include "widgets/frame/StartupEnvironment.h"
#include "widgets/frame/ToolkitThreads.h"
#include "widgets/frame/WindowIconName.h"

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
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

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
        = iniview::StartupFailureText(Exception(message.trimmed().toStdString()));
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
        qt_ = std::make_unique<iniview::GuardedApplication>(qtArgc_, qtArgv_);
    }
    qInstallMessageHandler(previous);
    iniview::ToolkitThreads::Start();

    title_ = TitleFromPath(executablePath());
    qt_->SetTitle(title_);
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
        qt_->SetMainWindow(&adopted);
        // The taskbar entry is the application's: desktops that label it with the window's
        // icon name show the title there, while the caption stays the form's.
        adopted.setWindowIconText(title_);
        QObject::connect(&adopted, &TForm::Closed, qt_.get(), [this] { Terminate(); });
    }
}

void TApplication::created(TForm &form)
{
    iniview::Guard([&form] { form.DoCreate(); });
    if (&form == mainForm_) {
        form.winId(); // the native window exists from now on, still hidden
        iniview::SetWindowIconName(form, title_);
    }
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
    qt_->ShowException(failure);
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
        iniview::WithCaughtFailure([&failureText](const Exception &failure) {
            failureText = iniview::StartupFailureText(failure);
        });
    }
    std::fwrite(failureText.data(), 1, failureText.size(), stderr);
    if (application)
        showMessage(application->mainForm_, QStringLiteral("Application Error"),
            iniview::DisplayText(failureText));
    return 1;
}
