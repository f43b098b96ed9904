/*
 * Manages a Firebird connection through the client library's interfaces, converts text to and from
 * its character set, and caches prepared statements by SQL text. Database is a thin shell over
 * DatabasePrivate, which holds the attachment, the shared status object, the statement cache and
 * the lists of live transactions and queries. Library exceptions caught while attaching, preparing
 * or dropping go to raise, which sorts them into error classes and, when the server is gone, gives
 * up the connection first. Teardown goes through release, whose order is fixed: cursors,
 * transactions, cached statements, then the attachment they depend on.
 */
#include "database/Database.h"

#include "database/Private.h"

#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <ibase.h>

namespace velmar::db {

// ---- Charset ---------------------------------------------------------------

namespace {

// Firebird character set name -> converter name understood by Qt (ICU).
QByteArray converterName(const QString &firebird)
{
    // NONE is treated as UTF-8, while OCTETS maps to ISO-8859-1, where each byte value is its own
    // code point. The prefix rules turn WIN1251 into windows-1251, ISO8859_1 into ISO-8859-1 and
    // DOS866 into IBM866. A name that matches no rule passes through unchanged, and the Charset
    // constructor rejects it if Qt has no such converter.
    const QString n = firebird.trimmed().toUpper();
    if (n == QLatin1String("UTF8") || n == QLatin1String("UNICODE_FSS") || n == QLatin1String("NONE"))
        return "UTF-8";
    if (n == QLatin1String("ASCII"))
        return "US-ASCII";
    if (n == QLatin1String("OCTETS"))
        return "ISO-8859-1";
    if (n.startsWith(QLatin1String("WIN")))
        return "windows-" + n.mid(3).toLatin1();
    if (n.startsWith(QLatin1String("ISO8859_")))
        return "ISO-8859-" + n.mid(8).toLatin1();
    if (n.startsWith(QLatin1String("DOS")))
        return "IBM" + n.mid(3).toLatin1();
    if (n == QLatin1String("KOI8R"))
        return "KOI8-R";
    if (n == QLatin1String("KOI8U"))
        return "KOI8-U";
    return n.toLatin1();
}

std::function<void()> &signalReinstaller()
{
    // One function for the whole process, created at first use. Empty means the program has not
    // asked for the signals, and attach then calls nothing.
    static std::function<void()> fn;
    return fn;
}

// The client library's own answer to a termination signal is a shutdown of
// every connection; the program that handles the signal refuses it.
int refuseSignalShutdown(const int reason, const int, void *)
{
    // A nonzero answer at the confirmation stage stops the shutdown. Other reasons get 0, so a
    // shutdown the program itself requests still goes ahead.
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void programHandlesTerminationSignals(std::function<void()> reinstall)
{
    // A mask of 0 switches an added callback off again.
    const int mask = reinstall ? fb_shut_confirmation : 0;
    fb_shutdown_callback(nullptr, refuseSignalShutdown, mask, nullptr);
    // Moved last, because the mask above is chosen by testing whether the function is empty.
    signalReinstaller() = std::move(reinstall);
}

// For UTF-8 no converter objects are created, so the other methods must test utf8_ before touching
// encoder_ or decoder_.
Charset::Charset(const QString &firebirdName) : name_(firebirdName.trimmed().toUpper())
{
    const QByteArray conv = converterName(name_);
    utf8_ = conv == "UTF-8";
    if (!utf8_) {
        encoder_ = std::make_unique<QStringEncoder>(conv.constData());
        decoder_ = std::make_unique<QStringDecoder>(conv.constData());
        if (!encoder_->isValid() || !decoder_->isValid())
            throw UsageError(QStringLiteral("character set %1 is not supported by this client").arg(name_));
    }
}

// Works in two passes: a quick conversion of the whole text, and after a failure a slow search for
// the character to name in the error. The caller passes in what the place the text belongs to, and
// it is used only in the message.
QByteArray Charset::encode(const QString &text, const QString &what)
{
    bool bad = false;
    // A high surrogate followed by a low one ends in ++i, which skips the low half and is never
    // zero there, so a valid pair does not count as bad.
    if (utf8_) {
        // Only unpaired surrogates cannot be written as UTF-8.
        for (qsizetype i = 0; i < text.size() && !bad; ++i)
            if (text[i].isSurrogate())
                bad = !(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() &&
                        ++i);
        if (!bad)
            return text.toUtf8();
    } else {
        encoder_->resetState();
        QByteArray bytes = encoder_->encode(text);
        if (!encoder_->hasError())
            return bytes;
        // An ICU converter keeps its error once it has one: start afresh.
        encoder_ = std::make_unique<QStringEncoder>(converterName(name_).constData());
    }
    // Name the first character that does not survive the conversion.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, since neither half can be converted alone.
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, len);
        bool fails = false;
        if (utf8_) {
            fails = one[0].isSurrogate() && len == 1;
        } else {
            // Fresh converters keep one character's error from marking the next. The result is
            // also decoded and compared, which catches a character that encodes without an error
            // but comes back as a different one.
            QStringEncoder enc(converterName(name_).constData());
            QStringDecoder dec(converterName(name_).constData());
            const QByteArray b = enc.encode(one);
            fails = enc.hasError() || QString(dec.decode(b)) != one;
        }
        if (fails) {
            // The code is padded to four hex digits: the euro sign gives U+20AC, a character
            // beyond the first plane such as U+1F600 gives five.
            const char32_t code = len == 2 ? QChar::surrogateToUcs4(one[0], one[1]) : one[0].unicode();
            throw ConversionError(
                QStringLiteral("Символ «%1» (U+%2) в %3 нельзя записать в кодировке базы данных %4")
                    .arg(one, QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper(), what,
                         name_));
        }
        i += len - 1;
    }
    // Reached when the text failed as a whole but no piece of it failed when tested alone.
    throw ConversionError(
        QStringLiteral("Текст в %1 нельзя записать в кодировке базы данных %2").arg(what, name_));
}

// Bytes that do not fit the set do not throw: the text is returned with whatever the converter put
// in their place. A decoder that met an error is replaced, so the next text starts with a clean
// one.
QString Charset::decode(const char *data, qsizetype size)
{
    if (utf8_)
        return QString::fromUtf8(data, size);
    decoder_->resetState();
    QString text = decoder_->decode(QByteArrayView(data, size));
    if (decoder_->hasError())
        decoder_ = std::make_unique<QStringDecoder>(converterName(name_).constData());
    return text;
}

// ---- DatabasePrivate -------------------------------------------------------

bool PreparedStatement::hasCursor() const
{
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

// The other interfaces are obtained from master, and status wraps statusObject. Members are
// initialised in the order of their declaration, so in the struct master must stand before util,
// provider and statusObject, and statusObject before status.
DatabasePrivate::DatabasePrivate(Database *owner)
    : q(owner), master(fb::fb_get_master_interface()), util(master->getUtilInterface()),
      provider(master->getDispatcher()), statusObject(master->getStatus()), status(statusObject),
      charset(QStringLiteral("NONE"))
{
}

DatabasePrivate::~DatabasePrivate()
{
    // Comes first because rolling back, freeing and detaching still report through the status
    // object disposed of next.
    release(true);
    statusObject->dispose();
    provider->release();
}

void DatabasePrivate::requireConnected() const
{
    if (!att)
        throw UsageError(QStringLiteral("the database %1 is not connected").arg(name));
}

namespace {

// The library's builder is freed by its own dispose(), not by delete. Held in a unique_ptr, it
// also goes away when a bad parameter line throws out of attach.
struct XpbDeleter {
    void operator()(fb::IXpbBuilder *b) const { b->dispose(); }
};
using Xpb = std::unique_ptr<fb::IXpbBuilder, XpbDeleter>;

struct ParamLine {
    QString name;
    QString value;
    bool hasValue = false;
};

// Splits at the first "=" only, so a value may contain more of them, and keeps the value's spaces,
// which may belong to a password. With the prefix "isc_dpb_", the line "isc_dpb_Password= a=b"
// gives the name "password" and the value " a=b".
ParamLine splitLine(const QString &line, const char *prefix)
{
    ParamLine p;
    const qsizetype eq = line.indexOf(u'=');
    p.name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
    if (p.name.startsWith(QLatin1String(prefix)))
        p.name = p.name.mid(qsizetype(std::strlen(prefix)));
    if (eq >= 0) {
        p.value = line.mid(eq + 1);
        p.hasValue = true;
    }
    return p;
}

int intValue(const ParamLine &p, const QString &line)
{
    // Surrounding spaces are accepted, so " 10 " gives 10. "10s", an empty value and a line
    // without "=" are refused.
    bool ok = false;
    const int v = p.value.trimmed().toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("parameter line \"%1\" needs a whole number").arg(line));
    return v;
}

// Lets go of the interfaces a statement still holds, without asking the server to free it.
void releaseInterfaces(PreparedStatement &ps)
{
    if (ps.stmt)
        ps.stmt->release();
    if (ps.in)
        ps.in->release();
    if (ps.out)
        ps.out->release();
    ps.stmt = nullptr;
    ps.in = ps.out = nullptr;
}

} // namespace

// Shared by create, connect and dropDatabase; does nothing when already attached. Bad input is a
// UsageError thrown before the server is contacted, while a refusal by the server goes through
// raise.
void DatabasePrivate::attach(bool create)
{
    if (att)
        return;
    if (name.trimmed().isEmpty())
        throw UsageError(QStringLiteral("no database name given"));

    QString lcCtype = QStringLiteral("NONE");
    for (const QString &line : params) {
        const ParamLine p = splitLine(line, "isc_dpb_");
        if (p.name == QLatin1String("lc_ctype"))
            lcCtype = p.value.trimmed();
    }
    // Built before the library is called, so an unsupported set fails early and leaves the current
    // charset untouched.
    Charset connectionSet(lcCtype);

    // The client library installs its signal handlers on its first call.
    struct AfterAttempt {
        // Runs on success and on a throw alike, since the library may have taken the signals even
        // when the attempt failed. A destructor must not let an exception out, so the reinstall
        // function must not throw.
        ~AfterAttempt()
        {
            if (signalReinstaller())
                signalReinstaller()();
        }
    } afterAttempt;

    Xpb dpb;
    try {
        dpb.reset(util->getXpbBuilder(&status, fb::IXpbBuilder::DPB, nullptr, 0));
        // Declares the strings in this block, and the file name, to be UTF-8, which is why the
        // values and the name below are converted with toUtf8().
        dpb->insertTag(&status, isc_dpb_utf8_filename);
        if (create)
            dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        for (const QString &line : params) {
            if (line.trimmed().isEmpty())
                continue;
            const ParamLine p = splitLine(line, "isc_dpb_");
            const QByteArray value = p.value.toUtf8();
            // Tells a missing value from an empty one: "password" alone is an error, "password="
            // sends an empty string.
            auto text = [&](unsigned char tag) {
                if (!p.hasValue)
                    throw UsageError(QStringLiteral("parameter \"%1\" needs a value").arg(p.name));
                dpb->insertString(&status, tag, value.constData());
            };
            if (p.name == QLatin1String("user_name"))
                text(isc_dpb_user_name);
            else if (p.name == QLatin1String("password"))
                text(isc_dpb_password);
            else if (p.name == QLatin1String("lc_ctype"))
                text(isc_dpb_lc_ctype);
            else if (p.name == QLatin1String("sql_role_name"))
                text(isc_dpb_sql_role_name);
            else if (p.name == QLatin1String("connect_timeout"))
                dpb->insertInt(&status, isc_dpb_connect_timeout, intValue(p, line));
            else if (p.name == QLatin1String("set_db_charset")) {
                // Creation settings are recognised but skipped when connecting, so the same
                // parameter lines serve both create and connect.
                if (create)
                    text(isc_dpb_set_db_charset);
            } else if (p.name == QLatin1String("page_size")) {
                if (create)
                    dpb->insertInt(&status, isc_dpb_page_size, intValue(p, line));
            } else
                // The name alone: a misspelt line may hold a password.
                throw UsageError(QStringLiteral("unknown connection parameter \"%1\"").arg(p.name));
        }
        const QByteArray file = name.toUtf8();
        const unsigned length = dpb->getBufferLength(&status);
        // The buffer belongs to dpb, which therefore has to live until the attach or create call
        // has returned.
        const unsigned char *buffer = dpb->getBuffer(&status);
        // Set before the call, because raise decodes the server's message with charset if the
        // attempt fails.
        charset = std::move(connectionSet);
        att = create ? provider->createDatabase(&status, file.constData(), length, buffer)
                     : provider->attachDatabase(&status, file.constData(), length, buffer);
    } catch (const fb::FbException &e) {
        // With no attachment raise cannot take a refused attempt for a lost connection, so the
        // caller gets no connectionLost signal for a connection that never existed.
        att = nullptr;
        raise(e);
    }
}

QString DatabasePrivate::formatStatus(fb::IStatus *st)
{
    std::vector<char> buffer(16384);
    const unsigned length = util->formatStatus(buffer.data(), unsigned(buffer.size()), st);
    // The length is capped at the buffer size, and decoding also stops at the first zero byte.
    const qsizetype size = qsizetype(std::min<std::size_t>(length, buffer.size()));
    // Server texts are ASCII; a PSQL exception's own text comes in the connection's set.
    return charset.decode(buffer.data(), qstrnlen(buffer.data(), size)).trimmed();
}

// Does not return: each path ends in a throw, and acquire relies on that after a failed prepare.
// The order of the tests matters, because an error may carry several codes and a lost connection
// must win over a lock conflict.
void DatabasePrivate::raise(const fb::FbException &e)
{
    fb::IStatus *st = e.getStatus();
    const ISC_STATUS *v = st->getErrors();
    std::vector<ISC_STATUS> codes;
    long systemError = 0;
    // The status vector is a list of kinds, each followed by its argument, up to isc_arg_end. A
    // counted string has two arguments, length and address, so it is stepped over by 2; reading
    // its address as a kind would derail the walk. The first system error is the one kept.
    for (const ISC_STATUS *p = v; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(*p);
        else if ((kind == isc_arg_unix || kind == isc_arg_win32) && systemError == 0)
            systemError = long(*p);
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, v);
    const QString text = formatStatus(st);
    const QString sqlState = QString::fromLatin1(state);
    const long first = codes.empty() ? 0 : long(codes.front());
    const std::vector<long> all(codes.begin(), codes.end());
    auto any = [&](std::initializer_list<ISC_STATUS> set) {
        return std::any_of(codes.begin(), codes.end(),
                           [&](ISC_STATUS c) { return std::find(set.begin(), set.end(), c) != set.end(); });
    };
    // Counts as a loss only while attached. The text and codes were copied above, before markLost
    // tears the connection down.
    if (att && any({isc_network_error, isc_net_read_err, isc_net_write_err, isc_shutdown, isc_att_shutdown,
                    isc_connect_reject, isc_conn_lost, isc_lost_db_connection})) {
        markLost();
        throw ConnectionLostError(text, first, sqlState, all, systemError);
    }
    if (any({isc_lock_conflict, isc_update_conflict, isc_deadlock}))
        throw LockConflictError(text, first, sqlState, all, systemError);
    // The server could not convert a text to a field's character set (under a
    // UTF8 connection, a character a WIN1251 column cannot hold).
    if (any({isc_transliteration_failed}))
        throw ConversionError(text, first, sqlState, all, systemError);
    throw DbError(text, first, sqlState, all, systemError);
}

void DatabasePrivate::markLost()
{
    release(false);
    // Queued, so receivers run from the event loop after the exception has left the caller, not in
    // the middle of a database call. Qt drops the call if the Database is destroyed first.
    QMetaObject::invokeMethod(
        q, [target = q] { Q_EMIT target->connectionLost(); }, Qt::QueuedConnection);
}

// Ends the work on this connection but leaves the query and transaction objects registered. With
// graceful false the server is not asked for anything; keepAttachment lets dropDatabase clear the
// way and still hold the attachment it needs.
void DatabasePrivate::release(bool graceful, bool keepAttachment)
{
    for (QueryPrivate *qp : queries) {
        qp->closeCursor(graceful);
        // The cached statement this points to is destroyed further down.
        qp->last = nullptr;
        if (qp->open) {
            qp->open = false;
            qp->hasRow = false;
        }
    }
    for (TransactionPrivate *tp : transactions) {
        if (!tp->tra)
            continue;
        if (graceful)
            tp->rollbackQuietly();
        else
            tp->forget();
    }
    for (auto &[key, pool] : cache)
        for (auto &ps : pool)
            freeStatement(ps.get(), graceful);
    cache.clear();
    cachedCount = 0;
    if (att && !keepAttachment) {
        if (graceful) {
            try {
                // A successful detach also releases the interface, so the pointer is cleared. If
                // it throws, the pointer is still set and is released locally below, and the error
                // is swallowed so that disconnecting goes on.
                att->detach(&status);
                att = nullptr;
            } catch (const fb::FbException &) {
            }
        }
        if (att)
            att->release();
        att = nullptr;
    }
}

// Returns an idle statement with the same SQL text or prepares a new one. A text can have several
// statements, as two queries may run it at once. The caller has to mark the result busy: until
// then another call with the same text can get the same statement.
PreparedStatement *DatabasePrivate::acquire(const ParsedSql &parsed, fb::ITransaction *tra)
{
    const QString &sql = parsed.sql;
    // Evict before taking the reference to the pool: removing statements can erase whole pools
    // from the cache and would leave it dangling.
    if (cachedCount >= kCacheLimit)
        evictIdle(kCacheLimit / 2);
    auto &pool = cache[sql];
    for (auto &ps : pool) {
        if (!ps->busy) {
            ps->lastUse = ++uses;
            return ps.get();
        }
    }
    auto ps = std::make_unique<PreparedStatement>();
    ps->sql = sql;
    ps->parsed = parsed;
    try {
        const QByteArray text = charset.encode(parsed.sql, QStringLiteral("тексте запроса"));
        // The text must be in the connection's character set, and 3 is the SQL dialect.
        // Prefetching brings the types and both field descriptions along with the prepare.
        ps->stmt = att->prepare(&status, tra, unsigned(text.size()), text.constData(), 3,
                                fb::IStatement::PREPARE_PREFETCH_METADATA);
        ++prepares;
        ps->type = ps->stmt->getType(&status);
        ps->in = ps->stmt->getInputMetadata(&status);
        ps->out = ps->stmt->getOutputMetadata(&status);
        auto describe = [&](fb::IMessageMetadata *m, std::vector<FieldInfo> &fields, unsigned &length) {
            const unsigned count = m->getCount(&status);
            fields.resize(count);
            for (unsigned i = 0; i < count; ++i) {
                FieldInfo &f = fields[i];
                const char *alias = m->getAlias(&status, i);
                f.name = charset.decode(alias, qstrlen(alias));
                // The low bit of a Firebird type code marks a nullable field. Clearing it turns
                // 497 into 496, so later code compares with one value per type.
                f.type = m->getType(&status, i) & ~1u;
                f.subType = m->getSubType(&status, i);
                f.length = m->getLength(&status, i);
                f.scale = m->getScale(&status, i);
                f.charSet = m->getCharSet(&status, i);
                // Offsets of the value and of its null flag inside the message buffer, whose full
                // size is read below.
                f.offset = m->getOffset(&status, i);
                f.nullOffset = m->getNullOffset(&status, i);
            }
            length = m->getMessageLength(&status);
        };
        describe(ps->in, ps->inputs, ps->inLength);
        describe(ps->out, ps->outputs, ps->outLength);
    } catch (const fb::FbException &e) {
        releaseInterfaces(*ps);
        // Drops the pool created above for this text. It has to happen before raise, which may
        // clear the whole cache.
        if (pool.empty())
            cache.erase(sql);
        raise(e);
    }
    ps->lastUse = ++uses;
    pool.push_back(std::move(ps));
    ++cachedCount;
    // The pool holds pointers to statements, so this address stays valid when the vector grows,
    // until the statement is removed.
    return pool.back().get();
}

void DatabasePrivate::freeStatement(PreparedStatement *ps, bool callServer)
{
    try {
        // A successful free on the server also releases the interface, so stmt is cleared to avoid
        // a second release. If the free throws, stmt is still set and releaseInterfaces lets go of
        // it.
        if (ps->stmt && att && callServer)
            ps->stmt->free(&status);
        ps->stmt = nullptr;
    } catch (const fb::FbException &) {
    }
    releaseInterfaces(*ps);
}

// Destroys the statement, so ps must not be used afterwards. Queries that remember it as their
// last one are made to forget it first.
void DatabasePrivate::removeStatement(PreparedStatement *ps)
{
    for (QueryPrivate *qp : queries)
        if (qp->last == ps)
            qp->last = nullptr;
    auto it = cache.find(ps->sql);
    if (it == cache.end())
        return;
    auto &pool = it->second;
    for (auto p = pool.begin(); p != pool.end(); ++p) {
        if (p->get() == ps) {
            freeStatement(ps, true);
            pool.erase(p);
            --cachedCount;
            break;
        }
    }
    if (pool.empty())
        cache.erase(it);
}

void DatabasePrivate::giveBack(PreparedStatement *ps)
{
    // After this call the caller must treat ps as gone: a definition statement is destroyed at
    // once, and another may be reused or evicted.
    ps->busy = false;
    // Definitions are not kept: a prepared DDL statement holds locks on what it changes.
    if (ps->type == isc_info_sql_stmt_ddl)
        removeStatement(ps);
}

void DatabasePrivate::freeIdleStatements(PreparedStatement *keep)
{
    // Collected first and removed afterwards, because removeStatement erases from the very
    // containers being walked. A null keep spares no idle statement.
    std::vector<PreparedStatement *> idle;
    for (auto &[key, pool] : cache)
        for (auto &ps : pool)
            if (!ps->busy && ps.get() != keep)
                idle.push_back(ps.get());
    for (PreparedStatement *ps : idle)
        removeStatement(ps);
}

void DatabasePrivate::evictIdle(int count)
{
    std::vector<PreparedStatement *> idle;
    for (auto &[key, pool] : cache)
        for (auto &ps : pool)
            if (!ps->busy)
                idle.push_back(ps.get());
    // Oldest use first. Busy statements are not candidates, so when too few are idle the cache
    // grows past its limit instead of failing.
    std::sort(idle.begin(), idle.end(),
              [](const PreparedStatement *a, const PreparedStatement *b) { return a->lastUse < b->lastUse; });
    for (int i = 0; i < count && i < int(idle.size()); ++i)
        removeStatement(idle[std::size_t(i)]);
}

Charset &DatabasePrivate::charsetFor(unsigned id)
{
    // With a connection set the server converts every text to it; only under
    // NONE do fields arrive in their own sets.
    if (charset.name() != QLatin1String("NONE"))
        return charset;
    // The low byte of the id is the character set and the rest is the collation: 308 is 256 + 52,
    // so it finds WIN1251. An unknown id falls back to the connection's own set.
    static const QHash<unsigned, QString> known{
        {2, QStringLiteral("ASCII")},      {3, QStringLiteral("UTF8")},     {4, QStringLiteral("UTF8")},
        {21, QStringLiteral("ISO8859_1")}, {51, QStringLiteral("WIN1250")}, {52, QStringLiteral("WIN1251")},
        {53, QStringLiteral("WIN1252")},   {63, QStringLiteral("KOI8R")},   {64, QStringLiteral("KOI8U")}};
    const auto it = known.find(id & 0xFF);
    if (it == known.end())
        return charset;
    // Only one extra set is kept, so a returned reference is good until a field with a different
    // set is asked for.
    if (!other || other->name() != *it)
        other = std::make_unique<Charset>(*it);
    return *other;
}

// ---- Database --------------------------------------------------------------

Database::Database(QObject *parent) : QObject(parent), d_(std::make_unique<DatabasePrivate>(this)) {}

Database::~Database()
{
    // Transactions and queries may outlive the connection. They are ended while it still works,
    // then their back pointers are cleared so they cannot reach a destroyed object.
    d_->release(true);
    for (TransactionPrivate *tp : d_->transactions)
        tp->db = nullptr;
    for (QueryPrivate *qp : d_->queries)
        qp->db = nullptr;
}

void Database::setDatabaseName(const QString &name)
{
    d_->name = name;
}
QString Database::databaseName() const
{
    return d_->name;
}
void Database::setParams(const QStringList &lines)
{
    d_->params = lines;
}
QStringList Database::params() const
{
    return d_->params;
}

QString Database::param(const QString &name) const
{
    const QString wanted = name.trimmed().toLower();
    for (const QString &line : d_->params) {
        const qsizetype eq = line.indexOf(u'=');
        // The first matching line wins. A line without "=" gives an empty string, the same as an
        // absent one.
        if ((eq < 0 ? line : line.left(eq)).trimmed().toLower() == wanted)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

void Database::create()
{
    d_->attach(true);
}
void Database::connect()
{
    d_->attach(false);
}
void Database::dropDatabase()
{
    d_->attach(false);
    // Cursors, transactions and statements of this connection would stand in the way of the drop,
    // so they go first. They stay ended even if the server then refuses.
    d_->release(true, true);
    try {
        d_->att->dropDatabase(&d_->status);
        d_->att = nullptr; // released by a successful drop
    } catch (const fb::FbException &e) {
        d_->raise(e);
    }
}
void Database::disconnect()
{
    d_->release(true);
}
bool Database::connected() const
{
    return d_->connected();
}

bool Database::ping()
{
    if (!d_->att)
        return false;
    try {
        d_->att->ping(&d_->status);
        return true;
    } catch (const fb::FbException &) {
        // Any failed ping counts as a loss, whatever its error code, unlike in raise.
        d_->markLost();
        return false;
    }
}

int Database::prepareCount() const
{
    return d_->prepares;
}

QString buildDatabaseName(const QString &host, const QString &port, const QString &path)
{
    QString name = host;
    if (!port.isEmpty())
        name += u'/' + port;
    return name + u':' + path;
}

} // namespace velmar::db
