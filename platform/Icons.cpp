/*
 * Maps the programs' own picture names to icons through one constant table. A lookup by name finds
 * the table row, and the public functions take the theme name, the resource path or the finished
 * QIcon from it. An unknown name gives an empty result instead of an error.
 */
#include "platform/Icons.h"

#include <QFile>
#include <QHash>
#include <QtDebug>

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace;
// inside velmar::platform the name would not link.
static void initPlatformQrc()
{
    Q_INIT_RESOURCE(platform);
}

namespace velmar::platform {

namespace {

struct Picture {
    const char *name;  // ours
    const char *theme; // the theme's
    const char *from;  // the folder of Breeze the copy was taken from (icons/update-breeze.sh)
};

// clang-format off
constexpr Picture kPictures[] = {
    // the main window's commands
    {"journal", "view-calendar-journal", "actions/22"},
    {"sale", "amarok_cart_view", "actions/22"},
    {"return", "document-revert", "actions/22"},
    {"supply", "mail-receive", "actions/22"},
    {"revaluation", "tag-edit", "actions/22"},
    {"writeoff", "edit-delete-shred", "actions/22"},
    {"pack", "package", "actions/22"},
    {"sample", "document-new-from-template", "actions/22"},
    {"goods", "view-catalog", "actions/22"},
    {"units", "measure", "actions/22"},
    {"warranty", "security-high", "status/22"},
    {"suppliers", "view-institution", "actions/22"},
    {"buyers", "system-users", "actions/22"},
    {"myorg", "go-home", "actions/22"},
    {"pricelabel", "tag", "actions/22"},
    {"pricelist", "view-financial-list", "actions/22"},
    {"storeamount", "table", "actions/22"},
    {"reportsale", "office-chart-bar", "actions/22"},
    {"reportneed", "amarok_cart_add", "actions/22"},
    {"reportmove", "transform-move", "actions/22"},
    {"reportcashdesk", "view-financial-account-cash", "actions/22"},
    {"settings", "configure", "actions/22"},
    {"barcode", "view-barcode", "actions/22"},
    {"lock", "system-lock-screen", "actions/22"},
    {"calc", "accessories-calculator", "apps/48"},
    {"help", "help-contents", "actions/22"},
    // the catalogue's commands
    {"impexp", "document-export-table", "actions/22"},
    {"group_new", "folder-new", "actions/22"},
    {"group_edit", "edit-rename", "actions/22"},
    {"group_delete", "edit-delete-remove", "actions/22"},
    {"item_new", "document-new", "actions/22"},
    {"service", "tools", "actions/22"},
    {"item_copy", "edit-clone", "actions/22"},
    {"item_edit", "document-properties", "actions/22"},
    {"item_delete", "edit-delete", "actions/22"},
    {"copy_name", "edit-copy", "actions/22"},
    {"find", "edit-find", "actions/22"},
    // a document's and the journal's commands
    {"print", "document-print", "actions/22"},
    {"discount", "format-number-percent", "actions/22"},
    {"view_mode", "view-sidetree", "actions/22"},
    {"filter", "view-filter", "actions/22"},
    {"cashdesk", "wallet-open", "actions/22"},
    {"cash_move", "format-currency", "actions/22"},
    // things in lists and trees
    {"folder", "folder", "places/32"},
    {"deleted", "user-trash", "places/32"},
};
// clang-format on

const Picture *find(const QString &name)
{
    // Built on the first call and kept for good. The stored pointers stay valid because kPictures
    // has static storage. Names must be unique: for a repeated one insert() would keep the last
    // row, while themedIconNames() would list both.
    static const QHash<QString, const Picture *> byName = [] {
        QHash<QString, const Picture *> h;
        for (const Picture &p : kPictures)
            h.insert(QLatin1String(p.name), &p);
        return h;
    }();
    return byName.value(name, nullptr);
}

QString copyPath(const Picture &p)
{
    // The static runs the registration once, before the first path is handed out; without it,
    // resources linked in from a static library may not be found. For "journal" the result is
    // ":/platform/breeze/view-calendar-journal.svg".
    static const bool resources = [] {
        initPlatformQrc();
        return true;
    }();
    Q_UNUSED(resources);
    return QStringLiteral(":/platform/breeze/") + QLatin1String(p.theme) + QStringLiteral(".svg");
}

} // namespace

QIcon themedIcon(const QString &name)
{
    const Picture *p = find(name);
    if (!p)
        return QIcon();
    const QString path = copyPath(*p);
    // A missing copy is only logged, since the desktop theme may still supply the picture.
    if (!QFile::exists(path))
        qWarning().noquote() << "The picture" << name << "has no copy at" << path;
    // The second argument is the fallback, used when the current theme has no icon of that name.
    return QIcon::fromTheme(QLatin1String(p->theme), QIcon(path));
}

bool hasThemedIcon(const QString &name)
{
    return find(name) != nullptr;
}

QStringList themedIconNames()
{
    // Walks the table and not the hash, so the names come in table order, which a QHash does not
    // keep.
    QStringList names;
    for (const Picture &p : kPictures)
        names << QLatin1String(p.name);
    return names;
}

QString themeNameOf(const QString &name)
{
    const Picture *p = find(name);
    return p ? QLatin1String(p->theme) : QString();
}

QString themedIconCopy(const QString &name)
{
    // Unlike themedIcon(), this does not check that the resource exists.
    const Picture *p = find(name);
    return p ? copyPath(*p) : QString();
}

} // namespace velmar::platform
