#pragma once

// Checks on the pictures of commands: each has one, and no two commands share one.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace velmar::test {

// What an icon shows at 32 x 32 (granted state for a toggle), to compare icons by sight.
inline QImage drawnPicture(const QIcon &icon, QIcon::State state = QIcon::On)
{
    return icon.pixmap(QSize(32, 32), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The complaints about a list of (command, icon): a missing or empty picture, or
// one that another command shows too. Empty when every command has its own.
inline QStringList pictureFaults(const std::vector<std::pair<QString, QIcon>> &commands)
{
    QStringList faults;
    std::vector<std::pair<QString, QImage>> drawn;
    for (const auto &[name, icon] : commands) {
        const QImage image = icon.isNull() ? QImage() : drawnPicture(icon);
        bool empty = true;
        for (int y = 0; y < image.height() && empty; ++y)
            for (int x = 0; x < image.width() && empty; ++x)
                empty = qAlpha(image.pixel(x, y)) == 0;
        if (empty) {
            faults << name + QStringLiteral(": no picture");
            continue;
        }
        for (const auto &[other, seen] : drawn)
            if (seen == image)
                faults << name + QStringLiteral(": the same picture as ") + other;
        drawn.emplace_back(name, image);
    }
    return faults;
}

// Collects the warnings logged while it lives.
class WarningLog {
public:
    WarningLog() : previous_(qInstallMessageHandler(&WarningLog::handle)) { current() = this; }
    ~WarningLog()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;
    const QStringList &warnings() const { return warnings_; }

private:
    static WarningLog *&current()
    {
        static WarningLog *log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (current() && type != QtDebugMsg && type != QtInfoMsg)
            current()->warnings_ << message;
        if (current() && current()->previous_)
            current()->previous_(type, context, message);
    }
    QtMessageHandler previous_;
    QStringList warnings_;
};

} // namespace velmar::test
