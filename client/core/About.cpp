#include "client/core/About.h"

#include "client/core/ChildRegistry.h"
#include "client/core/ClientSession.h"
#include "client/core/FunctionSet.h"
#include "client/core/Pictures.h"
#include "client/core/Session.h"
#include "platform/Shell.h"
#include "store/shared/StoreTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::client {

namespace {

// The banner across the top: the program's picture and name on the frame's blue.
QPixmap banner()
{
    QPixmap pixmap(TfrmAbout::kClientWidth, 80);
    pixmap.fill(QColor(0x2b, 0x57, 0x9a));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(16, 8, picture(QStringLiteral("velmar"), QSize(64, 64)));
    QFont title = p.font();
    title.setPointSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(96, 10, 290, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ВЕЛМАР"));
    QFont subtitle = p.font();
    subtitle.setPointSize(9);
    subtitle.setBold(false);
    p.setFont(subtitle);
    p.drawText(QRect(96, 46, 290, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Учёт товаров, продаж и кассы магазина"));
    return pixmap;
}

// The licence lies beside the program when the shop's installation has one.
QString licencePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Licence.txt"));
}

// The server's own word for its version: a build once named as required says nothing of the one running.
QString serverVersion(ClientSession *session)
{
    if (!session || !session->database().connected())
        return QStringLiteral("нет подключения к серверу");
    QString version;
    gateRead([&] {
        db::Query &q = session->qryReading();
        q.close();
        q.setSql(store::callText(store::Call::ServerVersion));
        const db::ResultSet rows = q.fetchAll();
        if (!rows.rows.empty())
            version = rows.rows.front().at(0).toString().trimmed();
    });
    return version.isEmpty() ? QStringLiteral("неизвестна") : QStringLiteral("Firebird ") + version;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent, ClientSession *session) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    setFixedSize(kClientWidth, kClientHeight);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("imgAbout"));
    image->setPixmap(banner());
    image->setFixedSize(kClientWidth, 80);

    auto *versionCaption = new QLabel(QStringLiteral("Версия программы (клиента) :"), this);
    lblAppVer = new QLabel(AppVersion.aviFull, this);
    lblAppVer->setObjectName(QStringLiteral("lblAppVer"));
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(versionCaption);
    versionRow->addWidget(lblAppVer);
    versionRow->addStretch();
    auto *serverCaption = new QLabel(QStringLiteral("Версия СУБД (сервера) :"), this);
    lblServerVer = new QLabel(serverVersion(session), this);
    lblServerVer->setObjectName(QStringLiteral("lblServerVer"));
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(serverCaption);
    serverRow->addWidget(lblServerVer);
    serverRow->addStretch();

    auto *thanksCaption = new QLabel(QStringLiteral("Выражаю благодарность:"), this);
    lblThanks = new QLabel(this);
    lblThanks->setObjectName(QStringLiteral("lblThanks"));
    lblThanks->setWordWrap(true);
    lblThanks->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblThanks->setText(
        QStringLiteral("разработчикам Firebird — за сервер базы данных;\n"
                       "проекту Qt — за библиотеку окон и печати;\n"
                       "продавцам, которые первыми работали с программой, — за терпение и советы."));

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // No web site is named: the product has none to send the reader to.
    auto *freeSoftware = new QLabel(this);
    freeSoftware->setObjectName(QStringLiteral("lblFreeSoftware"));
    const QString licence = licencePath();
    if (QFileInfo::exists(licence)) {
        freeSoftware->setText(QStringLiteral("<a href=\"licence\">бесплатное программное обеспечение</a>"));
        connect(freeSoftware, &QLabel::linkActivated, this, [licence] { platform::openDocument(licence); });
    } else {
        freeSoftware->setText(QStringLiteral("бесплатное программное обеспечение"));
    }

    auto *ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    body->addLayout(versionRow);
    body->addLayout(serverRow);
    body->addSpacing(8);
    body->addWidget(thanksCaption);
    body->addWidget(lblThanks, 1);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 4, 12, 8);
    footer->addWidget(freeSoftware);
    footer->addStretch();
    footer->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(image);
    layout->addLayout(body, 1);
    layout->addWidget(line);
    layout->addLayout(footer);
}

void registerAboutBox()
{
    ChildRegistry::instance().registerCommand(CommandKind::About, [](ClientSession &session, QWidget *main) {
        TfrmAbout about(main, &session);
        about.exec();
    });
}

} // namespace velmar::client
