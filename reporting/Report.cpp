/*
 * Turns a report template and its data sets into laid-out pages. Report holds the inputs and runs
 * one or two Engines; an Engine compiles a template page into bands, links them into a tree of
 * data nodes, walks the rows and places the bands on the current page. Expressions call back into
 * the Engine for fields, names and aggregates, so the current row, line and page number must be
 * set before anything is evaluated. The page count is filled in at the end, or needs a second
 * layout, or a counting pass first when pages go to a sink.
 */
#include "reporting/Report.h"

#include "reporting/Barcode.h"
#include "reporting/Expression.h"
#include "reporting/Limits.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTime>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <queue>

namespace velmar::reporting {

// Variables set for the former template are dropped, so setVariable must come after the template
// is set. Data sets and pictures stay.
void Report::setTemplate(Template t)
{
    template_ = std::move(t);
    variables_.clear();
}

// setTemplate runs after loadTemplate has returned, so an exception while loading leaves the
// current template in place.
void Report::loadFromFile(const QString &path, const ReadOptions &options) { setTemplate(loadTemplate(path, options)); }

// Names are kept in lower case because the Engine looks them up that way. Only the pointer is
// stored, so the data set must live until the pages are prepared.
void Report::setDataset(const QString &name, const Dataset *dataset) { datasets_.insert(name.toLower(), dataset); }

// Takes the text of an expression, not a value: it is parsed and worked out when a text uses the
// name, and a blank one gives null.
void Report::setVariable(const QString &name, const QString &expression) { variables_.insert(name.toLower(), expression); }

void Report::clearVariables() { variables_.clear(); }

// A picture given here goes before the object's other sources; see layoutPicture.
void Report::setPicture(const QString &objectName, const QImage &picture) { pictures_.insert(objectName.toLower(), picture); }

// What the template could not offer comes first, then the problems of the latest prepare(), which
// clears them when it starts.
QStringList Report::unsupported() const
{
    QStringList all = template_.unsupported;
    for (const auto &p : problems_) {
        if (!all.contains(p))
            all << p;
    }
    return all;
}

namespace {

// An object of the template made ready for one page: its expressions parsed once, and what the
// script changed kept beside the definition, which stays untouched. `def` points into the
// template, so the template must not change during a run.
struct CObject {
    const ObjectDef *def = nullptr;
    std::vector<TextPart> parts;
    NodePtr barcode;
    bool usesTotalPages = false;
    std::shared_ptr<const ItemStyle> look, textLook; // made once, shared by every item of the object
    // What the script set; it stays set, as the designer's objects keep what a script gives them.
    std::optional<bool> visible;
    // When set, used by memoText in place of `parts`.
    std::optional<std::vector<TextPart>> scriptParts;
    QImage scriptPicture;
    std::vector<NodePtr> highlights; // conditions, as the definition lists them
    // Bit i stands for highlight i, so the key 5 is the look for the first and third together.
    QHash<quint32, std::shared_ptr<const ItemStyle>> highlightLooks; // by the set of highlights that hold

    bool shown() const { return visible.value_or(def->visible); }
};

// A band with its compiled objects. The pointers to other bands own nothing; Engine::bands_ owns
// them all, and buildTree fills them in.
struct CBand {
    const BandDef *def = nullptr;
    std::vector<CObject> objects;
    NodePtr condition;
    CBand *child = nullptr;
    CBand *dataBand = nullptr; // the data band whose rows this band's aggregates count by default
    NodePtr filter;
    std::optional<bool> visible; // set by the script

    bool shown() const { return visible.value_or(def->visible); }
};

// A data band with the headers and footers around it and the detail nodes printed under each of
// its rows. A node owns its details; `parent` is only the way back up, which buildTree climbs to
// find the owner of a footer.
struct DataNode {
    CBand *data = nullptr;
    CBand *header = nullptr;
    CBand *footer = nullptr;
    std::vector<CBand *> groupHeaders; // outer to inner
    std::vector<CBand *> groupFooters; // inner to outer
    std::vector<std::unique_ptr<DataNode>> details;
    DataNode *parent = nullptr;
};

// The running totals of one aggregate in one text. `host` is the band that shows it, and printing
// that band is what starts the totals anew.
struct Accum {
    Node *node = nullptr;
    NodePtr expr;
    CBand *host = nullptr;
    double sum = 0, min = 0, max = 0;
    qlonglong count = 0;
    // Stays true while the values added are integers, so that their sum is shown as a whole
    // number.
    bool integral = true;
    void reset()
    {
        sum = min = max = 0;
        count = 0;
        integral = true;
    }
};

// A band laid out but not yet placed, its coordinates counted from the band's own corner. That
// lets printBand throw the result away and lay the band out again on the next page.
struct Laid {
    double height = 0;
    double minHeight = 0; // what a subreport in the band needs
    std::vector<PreparedItem> items;
    std::vector<std::pair<size_t, const CObject *>> late; // texts that wait for the page count
};

// A text that shows the page count, filled in once every page is laid out.
struct LateText {
    // Rows and line numbers are copied as they stood, so the text is worked out later as if its
    // row were still the current one.
    size_t page = 0, item = 0;
    const CObject *object = nullptr;
    QHash<const Dataset *, int> rows;
    int line = 0, lineAll = 0;
};

// What the counting pass measured of each stretching text, in order: a check of the text (the top bit
// set when it stayed one line) and its width then.
struct OneLineNotes {
    // Both lists run in step, one entry for each text measured; a text of several lines has the
    // width -1.
    std::vector<quint16> keys;
    std::vector<float> widths;
};

// The kinds where an aggregate is expected; the report summary counts as one.
bool isFooterKind(BandKind k)
{
    return k == BandKind::Footer || k == BandKind::GroupFooter || k == BandKind::PageFooter ||
           k == BandKind::ColumnFooter || k == BandKind::ReportSummary;
}

} // namespace

// One pass over the template. Counters, totals and pages build up in its members, so a second pass
// needs a new Engine. A subreport is laid out by an Engine of its own, nested in the outer one.
class Engine : public EvalContext {
public:
    // With a sink every page goes to it once laid out and none is kept; the page count must then be
    // known beforehand (`totalPages`) or not wanted.
    // `countOnly`: pages are only counted, so texts that do not change a size are not worked out.
    Engine(Report &r, int totalPages, PageSink *sink = nullptr, bool countOnly = false)
        : r_(r), totalPages_(totalPages), sink_(sink), countOnly_(countOnly)
    {
        // Read once, so that date, time and now agree on the first and last page of a long report.
        now_ = QDateTime::currentDateTime();
        for (auto it = r.template_.variables.begin(); it != r.template_.variables.end(); ++it)
            templateVars_.insert(it->name.toLower(), it->expression);
    }

    PreparedReport run()
    {
        for (const auto &page : r_.template_.pages) {
            // Pages that are bodies of subreports print only where a subreport object calls for
            // them.
            if (!page.subreportBody)
                runPage(page);
        }
        // Late texts can be filled in only when the count was not known before, no second layout
        // is due, and the pages are still held here.
        if (totalPages_ < 0 && !needSecondPass_ && !sink_) {
            totalPages_ = pageNo_;
            for (const auto &late : late_) {
                // Puts back the state the text was laid out in before memoText evaluates it again.
                rows_ = late.rows;
                line_ = late.line;
                lineAll_ = late.lineAll;
                // Makes the page number the one the text stands on, counted from 1, and not the
                // last page laid out.
                pageOverride_ = static_cast<int>(late.page) + 1;
                out_.pages[late.page].items[late.item].text = memoText(*late.object);
            }
            pageOverride_ = 0;
        }
        return std::move(out_);
    }

    // A text that shows the page count and also sums something: the whole report is laid out again.
    bool needsSecondPass() const { return needSecondPass_; }
    // Counted as pages start, so it is also right when the pages went to a sink and none is held.
    int pageCount() const { return pageNo_; }
    // The counting pass notes which stretching texts are one line high; the next pass reads the notes.
    void noteOneLineTexts(OneLineNotes *notes) { record_ = notes; }
    void useOneLineNotes(const OneLineNotes *notes) { replay_ = notes; }

    // EvalContext
    QVariant field(const QString &dataset, const QString &fieldName) override
    {
        // A missing data set or field is listed as a problem and read as null, so the rest of the
        // report still prints.
        const Dataset *ds = r_.datasets_.value(dataset.toLower());
        if (!ds) {
            problem(QStringLiteral("%1: no data set %2").arg(object_, dataset));
            return {};
        }
        // The separator keeps two pairs of names from giving the same key, as "ab" with "c" and
        // "a" with "bc" would. A field that was not found is remembered as well, as a negative
        // index.
        const QString key = dataset.toLower() + QChar(0x1F) + fieldName;
        auto it = fieldIndex_.find(key);
        if (it == fieldIndex_.end())
            it = fieldIndex_.insert(key, ds->fieldIndex(fieldName));
        if (*it < 0) {
            problem(QStringLiteral("%1: no field %2.\"%3\"").arg(object_, dataset, fieldName));
            return {};
        }
        // A data set that no band has stepped through is read at its first row.
        const int row = rows_.value(ds, 0);
        if (row < 0 || row >= ds->rowCount())
            return {};
        return ds->value(row, *it);
    }

    // The order of the tests decides which name wins: Value inside a highlight, then script
    // variables, then those set on the report, then the template's, and the built-in names last.
    // An unknown name throws, and eval turns that into a listed problem.
    QVariant name(const QString &n) override
    {
        const QString key = n.toLower();
        // A highlight's condition reads the memo's value as Value.
        if (memoValue_ && key == QLatin1String("value"))
            return *memoValue_;
        if (const auto set = scriptVars_.constFind(key); set != scriptVars_.cend())
            return *set;
        QString expr;
        bool isVar = false;
        if (auto it = r_.variables_.find(key); it != r_.variables_.end()) {
            expr = *it;
            isVar = true;
        } else if (auto t = templateVars_.find(key); t != templateVars_.end()) {
            expr = *t;
            isVar = true;
        }
        if (isVar) {
            if (expr.trimmed().isEmpty())
                return {};
            // Nothing changes while one use of a variable is worked out, so each variable it uses is
            // worked out once for it: a chain of variables that each use the last one twice stays linear.
            if (depth_ == 0)
                varValues_.clear();
            else if (const auto known = varValues_.constFind(key); known != varValues_.cend())
                return *known;
            // depth_ counts the variables being worked out inside one another. A variable that
            // leads back to itself climbs to the limit and ends here rather than recursing on.
            if (depth_ >= limits::variableDepth)
                throw ExpressionError(QStringLiteral("variable %1 refers to itself or nests deeper than %2 variables")
                                          .arg(n)
                                          .arg(limits::variableDepth)
                                          .toStdString());
            auto parsed = varCache_.find(key);
            if (parsed == varCache_.end()) {
                try {
                    parsed = varCache_.insert(key, parseExpression(expr));
                } catch (const ExpressionError &e) {
                    throw ExpressionError(QStringLiteral("variable %1: %2").arg(n, QString::fromUtf8(e.what())).toStdString());
                }
            }
            // evalHeight_ adds up the heights of the expression trees now open, as a few variables
            // with very deep expressions would nest far without tripping the count of variables.
            // With trees 40 and 30 high open, one of 50 is checked as 120.
            if (evalHeight_ + (*parsed)->height > limits::evaluationDepth)
                throw ExpressionError(QStringLiteral("variable %1: the variables it uses nest deeper than %2 levels")
                                          .arg(n)
                                          .arg(limits::evaluationDepth)
                                          .toStdString());
            ++depth_;
            evalHeight_ += (*parsed)->height;
            // The counters must also go back when evaluate throws, since after an unknown name the
            // report goes on. The height is copied because working out nested variables may insert
            // into varCache_ and end the iterator.
            const auto leave = qScopeGuard([this, h = (*parsed)->height] {
                --depth_;
                evalHeight_ -= h;
            });
            const QVariant v = evaluate(**parsed, *this);
            varValues_.insert(key, v);
            return v;
        }
        if (key == QLatin1String("page") || key == QLatin1String("page#"))
            return qlonglong(pageOverride_ > 0 ? pageOverride_ : pageNo_);
        // While the count is unknown this gives 0; a late text or another pass supplies the real
        // number.
        if (key == QLatin1String("totalpages") || key == QLatin1String("totalpages#"))
            return qlonglong(std::max(totalPages_, 0));
        if (key == QLatin1String("line"))
            return qlonglong(line_);
        if (key == QLatin1String("line#"))
            return qlonglong(lineAll_);
        if (key == QLatin1String("date"))
            return now_.date();
        if (key == QLatin1String("time"))
            return now_.time();
        if (key == QLatin1String("now"))
            return now_;
        if (key == QLatin1String("copyname#"))
            return QString();
        throw UnknownNameError(QStringLiteral("unknown name %1").arg(n).toStdString());
    }

    QVariant aggregate(const Node &node) override
    {
        // A negative index marks an aggregate that is tied to no data band; it shows 0.
        if (node.aggregate < 0)
            return qlonglong(0);
        const Accum &a = accums_[static_cast<size_t>(node.aggregate)];
        if (node.a == QLatin1String("COUNT"))
            return a.count;
        if (node.a == QLatin1String("AVG"))
            return a.count ? a.sum / static_cast<double>(a.count) : 0.0;
        // Whatever is not COUNT, AVG, SUM or MIN is answered with the maximum.
        const double v = node.a == QLatin1String("SUM") ? a.sum : node.a == QLatin1String("MIN") ? a.min : a.max;
        // Whole inputs give a whole result. The bound lies just under 2^53, about 9.007e15, beyond
        // which a double no longer holds each whole number exactly.
        if (a.integral && std::fabs(v) < 9e15)
            return static_cast<qlonglong>(std::round(v));
        return v;
    }

    bool divisionByZeroGivesZero() const override { return r_.divZero_; }
    const FormatSettings &formatSettings() const override { return r_.format_; }

private:
    void problem(const QString &what)
    {
        // Called again for row after row, so a text already listed is left out.
        if (!r_.problems_.contains(what))
            r_.problems_ << what;
    }

    [[noreturn]] void fail(const QString &object, const char *what)
    {
        throw ReportError(QStringLiteral("%1: %2").arg(object, QString::fromUtf8(what)).toStdString());
    }

    [[noreturn]] static void tooBig(const QString &what)
    {
        throw ReportError(what.toStdString());
    }

    // An expression of `object`: an unknown function or name is listed once and gives null (`unknown`
    // set), any other error stops the report naming the object.
    QVariant eval(const Node &node, const QString &object, bool *unknown = nullptr)
    {
        try {
            return evaluate(node, *this);
        } catch (const UnknownNameError &e) {
            problem(QStringLiteral("%1: %2").arg(object, QString::fromUtf8(e.what())));
            if (unknown)
                *unknown = true;
            return {};
        } catch (const ExpressionError &e) {
            fail(object, e.what());
        }
    }

    // Script
    void runHandler(const QString &handler, const QString &owner, CObject *self = nullptr)
    {
        // A handler that is not in the script is passed over without a message.
        if (handler.isEmpty() || !r_.template_.script)
            return;
        const auto it = r_.template_.script->handlers.constFind(handler);
        if (it == r_.template_.script->handlers.cend())
            return;
        // runStatement puts the owner's name into object_; the caller's name must come back, or
        // later problems would be listed under the wrong object.
        const QString saved = object_;
        selfObject_ = self;
        runStatement(*it, owner);
        object_ = saved;
    }

    void runStatement(const Statement &st, const QString &owner)
    {
        // The count runs through the whole pass, subreports included, so many short handlers add
        // up just as one long one does.
        if (++scriptSteps_ > limits::scriptSteps)
            tooBig(QStringLiteral("%1: the script runs more than %2 statements").arg(owner).arg(limits::scriptSteps));
        object_ = owner;
        switch (st.kind) {
        case Statement::Block:
            for (const auto &inner : st.body)
                runStatement(inner, owner);
            return;
        case Statement::If: {
            // The first entry of the body is the "then" branch, the second the "else" branch.
            const bool yes = truthOf(eval(*st.value, owner));
            if (yes && !st.body.empty())
                runStatement(st.body[0], owner);
            else if (!yes && st.hasElse && st.body.size() > 1)
                runStatement(st.body[1], owner);
            return;
        }
        case Statement::SetVariable:
            // From here on name() finds this value before a variable of the same name from the
            // report or the template.
            scriptVars_.insert(st.target.toLower(), eval(*st.value, owner));
            return;
        default:
            break;
        }
        const QString target = st.target.toLower();
        // An object is found before a band of the same name. "Sender" means the object whose
        // handler runs, unless an object carries that name itself.
        CObject *o = objectsByName_.value(target);
        if (!o && selfObject_ && target == QLatin1String("sender"))
            o = selfObject_;
        CBand *b = o ? nullptr : bandsByName_.value(target);
        // A band can only be shown or hidden; text and pictures need an object.
        if (!o && !(b && st.kind == Statement::SetVisible)) {
            problem(QStringLiteral("%1: script: no object %2").arg(owner, st.target));
            return;
        }
        const QVariant v = eval(*st.value, owner);
        switch (st.kind) {
        case Statement::SetVisible:
            (o ? o->visible : b->visible) = truthOf(v);
            return;
        case Statement::SetText: {
            // The text given may hold [expressions] of its own, as a memo's text does.
            const QString text = valueToText(v, r_.format_);
            try {
                o->scriptParts = parseMemoText(text, o->def->openDelimiter, o->def->closeDelimiter);
            } catch (const ExpressionError &) {
                // A text that does not parse is shown as it stands, delimiters included.
                o->scriptParts = std::vector<TextPart>{TextPart{text, nullptr, QChar(), QString()}};
            }
            return;
        }
        case Statement::LoadPicture: {
            // Only a file beside the template, whatever folder the script names.
            const QString name = QFileInfo(valueToText(v, r_.format_).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
            const QString folder = r_.template_.folder;
            QImage img;
            if (!name.isEmpty() && !folder.isEmpty())
                img.load(QDir(folder).filePath(name));
            if (img.isNull())
                problem(QStringLiteral("%1: script: no picture %2 beside the template").arg(owner, name));
            // A failed load stores a null image, which takes away the picture set before and lets
            // layoutPicture go on to its next source.
            o->scriptPicture = img;
            return;
        }
        default:
            return;
        }
    }

    // Parsing
    CObject compileObject(const ObjectDef &o)
    {
        // Parses the object's text once for the page, so that rows only evaluate it. An error in
        // an expression ends the report with the object's name.
        CObject c;
        c.def = &o;
        try {
            if (o.kind == ObjectKind::Memo) {
                c.parts = o.allowExpressions ? parseMemoText(o.text, o.openDelimiter, o.closeDelimiter)
                                             : std::vector<TextPart>{TextPart{o.text, nullptr, QChar(), QString()}};
            } else if (o.kind == ObjectKind::Barcode) {
                // A barcode's own expression goes first; without one its text is read like a
                // memo's.
                if (!o.expression.isEmpty())
                    c.barcode = parseExpression(o.expression);
                else
                    c.parts = parseMemoText(o.text);
            } else if (o.kind == ObjectKind::Picture && !o.fileLink.isEmpty()) {
                c.parts = parseMemoText(o.fileLink);
            }
            for (const auto &h : o.highlights)
                c.highlights.push_back(parseExpression(h.condition));
        } catch (const ExpressionError &e) {
            fail(o.name, e.what());
        }
        bool aggregates = false;
        for (const auto &p : c.parts) {
            if (mentionsName(p.expr, QStringLiteral("TotalPages")) || mentionsName(p.expr, QStringLiteral("TotalPages#")))
                c.usesTotalPages = true;
            forEachAggregate(p.expr, [&](Node &) { aggregates = true; });
        }
        // A late text is only put into its finished box, so it must be a memo whose size does not
        // depend on the text. Aggregates rule it out as well: their totals have been reset by the
        // time the page count is known. In such cases the whole report is laid out again.
        if (c.usesTotalPages && (aggregates || o.kind != ObjectKind::Memo || o.autoWidth || o.stretchMode != 0))
            needSecondPass_ = true;
        return c;
    }

    // Prints one page of the template on as many pages of paper as its data takes. The order
    // matters: bands and objects are compiled, then named for the script, then linked, then their
    // aggregates set up, and only then does the first page start.
    void runPage(const PageDef &page)
    {
        page_ = &page;
        // Late texts point at objects of these bands, so the bands are put aside and not
        // destroyed.
        for (auto &b : bands_)
            doneBands_.push_back(std::move(b));
        bands_.clear();
        roots_.clear();
        accums_.clear();
        dataAccums_.clear();
        title_ = summary_ = pageHeader_ = pageFooter_ = columnHeader_ = columnFooter_ = overlay_ = nullptr;
        reprint_.clear();
        for (const auto &b : page.bands) {
            auto cb = std::make_unique<CBand>();
            cb->def = &b;
            for (const auto &o : b.objects)
                cb->objects.push_back(compileObject(o));
            try {
                if (!b.condition.isEmpty())
                    cb->condition = parseExpression(b.condition);
                if (!b.filter.trimmed().isEmpty())
                    cb->filter = parseExpression(b.filter);
            } catch (const ExpressionError &e) {
                fail(b.name, e.what());
            }
            bands_.push_back(std::move(cb));
        }
        // Moving the vector leaves its elements where they are, so pointers from late texts still
        // hold.
        doneFree_.push_back(std::move(freeObjects_));
        freeObjects_.clear();
        for (const auto &o : page.freeObjects)
            freeObjects_.push_back(compileObject(o));
        // Names the script reaches objects and bands by.
        objectsByName_.clear();
        bandsByName_.clear();
        // Pointers into the object lists are taken only now that the lists are full; adding to a
        // vector could move its elements. Of two objects with one name the later is reached.
        for (auto &b : bands_) {
            bandsByName_.insert(b->def->name.toLower(), b.get());
            for (auto &o : b->objects)
                objectsByName_.insert(o.def->name.toLower(), &o);
        }
        for (auto &o : freeObjects_)
            objectsByName_.insert(o.def->name.toLower(), &o);
        // The script's main block runs once, before anything prints, with the first page's objects.
        if (r_.template_.script && !mainRun_) {
            // A subreport's Engine starts with this set, so the main block does not run again for
            // it.
            mainRun_ = true;
            runStatement(r_.template_.script->main, QStringLiteral("script"));
        }
        // setupAggregates relies on the data band that buildTree gives to the bands.
        buildTree();
        setupAggregates();

        pageW_ = page.paperWidth * kPxPerMm;
        pageH_ = page.paperHeight * kPxPerMm;
        // A subreport starts at the left edge of its box and has no margin of its own there.
        left_ = subDepth_ > 0 ? 0 : page.leftMargin * kPxPerMm;
        firstPageOfSection_ = true;
        startPage();
        for (const auto &node : roots_)
            printNode(*node);
        flushColumns();
        // Printed like an ordinary band, so it moves to a new page when it does not fit.
        if (summary_)
            printBand(summary_);
        endPage(true);
    }

    CBand *bandByName(const QString &name)
    {
        for (auto &b : bands_) {
            if (b->def->name.compare(name, Qt::CaseInsensitive) == 0)
                return b.get();
        }
        return nullptr;
    }

    // Links the bands by the order they stand in. Headers and group headers wait in `pending` for
    // the next data band, a detail joins the latest master and a subdetail the latest detail, and
    // footers look upward from the latest data band.
    void buildTree()
    {
        std::vector<CBand *> pending;
        DataNode *lastNode = nullptr, *lastMaster = nullptr, *lastDetail = nullptr;
        CBand *firstData = nullptr;
        for (auto &bp : bands_) {
            CBand *b = bp.get();
            if (!b->def->childName.isEmpty()) {
                b->child = bandByName(b->def->childName);
                // A chain of children that comes back to itself would print without end.
                int steps = 0;
                // The test against `b` finds a ring that contains the band itself. A chain A, B,
                // C, B never meets A again, so the number of steps ends that one.
                for (CBand *c = b->child; c && b->child; c = c->child) {
                    if (c == b || ++steps > static_cast<int>(bands_.size())) {
                        problem(QStringLiteral("%1: Child %2 leads back to the band").arg(b->def->name, b->def->childName));
                        b->child = nullptr;
                    }
                }
            }
            switch (b->def->kind) {
            case BandKind::ReportTitle:
                title_ = b;
                break;
            case BandKind::ReportSummary:
                summary_ = b;
                break;
            case BandKind::PageHeader:
                pageHeader_ = b;
                break;
            case BandKind::PageFooter:
                pageFooter_ = b;
                break;
            case BandKind::ColumnHeader:
                columnHeader_ = b;
                break;
            case BandKind::ColumnFooter:
                columnFooter_ = b;
                break;
            case BandKind::Overlay:
                overlay_ = b;
                break;
            case BandKind::Child:
                break;
            case BandKind::Header:
            case BandKind::GroupHeader:
                pending.push_back(b);
                break;
            case BandKind::MasterData:
            case BandKind::DetailData:
            case BandKind::SubdetailData: {
                auto node = std::make_unique<DataNode>();
                node->data = b;
                b->dataBand = b;
                if (!firstData)
                    firstData = b;
                // Group headers keep their order, the outermost first. Of several plain headers
                // the last one is used.
                for (CBand *p : pending) {
                    if (p->def->kind == BandKind::GroupHeader)
                        node->groupHeaders.push_back(p);
                    else
                        node->header = p;
                    p->dataBand = b;
                }
                pending.clear();
                // A detail with no master above it gets no parent and prints on its own, as a
                // root.
                DataNode *parent = b->def->kind == BandKind::DetailData      ? lastMaster
                                   : b->def->kind == BandKind::SubdetailData ? lastDetail
                                                                             : nullptr;
                node->parent = parent;
                // The node lives on the heap, so this pointer outlasts moving the owner into the
                // tree.
                DataNode *raw = node.get();
                if (parent)
                    parent->details.push_back(std::move(node));
                else
                    roots_.push_back(std::move(node));
                if (b->def->kind == BandKind::MasterData)
                    lastMaster = raw;
                else if (b->def->kind == BandKind::DetailData)
                    lastDetail = raw;
                lastNode = raw;
                break;
            }
            case BandKind::Footer: {
                // The footer goes to the nearest data band upward that has none yet. After a
                // master and a detail, a first footer closes the detail and a second one the
                // master.
                DataNode *t = lastNode;
                while (t && t->footer)
                    t = t->parent;
                if (t) {
                    t->footer = b;
                    b->dataBand = t->data;
                } else {
                    problem(QStringLiteral("%1: a footer with no data band above it").arg(b->def->name));
                }
                break;
            }
            case BandKind::GroupFooter: {
                DataNode *t = lastNode;
                // A data band takes as many group footers as it has group headers; the ones after
                // that go to its parent.
                while (t && t->groupFooters.size() >= t->groupHeaders.size())
                    t = t->parent;
                if (t) {
                    t->groupFooters.push_back(b);
                    b->dataBand = t->data;
                } else {
                    problem(QStringLiteral("%1: a group footer with no group above it").arg(b->def->name));
                }
                break;
            }
            }
        }
        for (CBand *p : pending)
            problem(QStringLiteral("%1: a header with no data band below it").arg(p->def->name));
        // The remaining bands, such as title, summary and page footer, have their aggregates count
        // the rows of the page's first data band.
        for (auto &b : bands_) {
            if (!b->dataBand)
                b->dataBand = firstData;
        }
    }

    // Gives each aggregate an Accum and files it under the data band whose rows feed it. The index
    // kept in the node is how aggregate() finds the totals again; it holds for the current
    // template page only.
    void setupAggregates()
    {
        for (auto &bp : bands_) {
            CBand *b = bp.get();
            for (auto &o : b->objects) {
                for (auto &part : o.parts) {
                    forEachAggregate(part.expr, [&](Node &n) {
                        // A band given by name is used if the page has it; otherwise the default
                        // that buildTree chose for the host band.
                        CBand *data = n.b.isEmpty() ? b->dataBand : bandByName(n.b);
                        if (!data) {
                            problem(QStringLiteral("%1: no band %2 for %3").arg(o.def->name, n.b, n.a));
                            return;
                        }
                        // The aggregate is still set up. In a band printed before the rows it
                        // shows just what has been added so far.
                        if (!isFooterKind(b->def->kind))
                            problem(QStringLiteral("%1: %2 outside a footer").arg(o.def->name, n.a));
                        Accum a;
                        a.node = &n;
                        a.expr = n.args.empty() ? nullptr : n.args[0];
                        a.host = b;
                        n.aggregate = static_cast<int>(accums_.size());
                        accums_.push_back(a);
                        dataAccums_[data].push_back(n.aggregate);
                    });
                }
            }
        }
    }

    // Called once for a printed row, while that row is still the current one, to feed the
    // aggregates that count this band.
    void accumulate(CBand *data)
    {
        const auto it = dataAccums_.find(data);
        if (it == dataAccums_.end())
            return;
        for (int idx : *it) {
            Accum &a = accums_[static_cast<size_t>(idx)];
            QVariant v;
            if (a.expr) {
                object_ = a.node->a;
                v = eval(*a.expr, a.host->def->name);
                // A null value is neither counted nor added, so it does not pull an average down.
                // An aggregate without an expression counts the row in any case.
                if (!v.isValid() || v.isNull())
                    continue;
            }
            const double d = a.expr ? v.toDouble() : 0;
            if (a.expr && !(v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong))
                a.integral = false;
            // The first value replaces the 0 left by reset(); otherwise the minimum of 5 and 8
            // would come out as 0.
            a.min = a.count == 0 ? d : std::min(a.min, d);
            a.max = a.count == 0 ? d : std::max(a.max, d);
            a.sum += d;
            ++a.count;
        }
    }

    // Run after a band has printed, so a group footer's sum starts again for the next group. An
    // aggregate with the flag bit 2 is left alone and becomes a running total.
    void resetHostedBy(CBand *host)
    {
        for (auto &a : accums_) {
            if (a.host == host && !(a.node->flags & 2))
                a.reset();
        }
    }

    // Pages
    double bottomLimit() const
    {
        // A subreport is one piece without page breaks, so nothing ever reaches its bottom.
        if (subDepth_ > 0)
            return std::numeric_limits<double>::max();
        // Roll paper grows with its content up to the longest page there is, then goes on on the next one.
        double h = (page_->endlessHeight ? limits::paperMm * kPxPerMm : pageH_) - page_->bottomMargin * kPxPerMm;
        // Room for the page and column footers is kept free at their designed height. On a page
        // 1000 high with a margin of 40 and a footer of 60, bands must end by 900.
        if (pageFooter_)
            h -= pageFooter_->def->height;
        if (columnFooter_)
            h -= columnFooter_->def->height;
        return h;
    }

    // Opens a page and prints what stands above the data: free objects, title, page and column
    // headers, then the headers to be repeated. Wherever that ends becomes contentTop_, by which
    // printBand knows that a page is still empty.
    void startPage()
    {
        if (subDepth_ > 0) {
            // A subreport's page: its title and data, from the top of its box.
            out_.pages.push_back(PreparedPage{QSizeF(pageW_, pageH_), {}});
            curY_ = 0;
            const bool first = firstPageOfSection_;
            firstPageOfSection_ = false;
            if (first && title_)
                printFixed(title_);
            contentTop_ = curY_;
            return;
        }
        if (pageNo_ >= limits::pages)
            tooBig(QStringLiteral("the report has more than %1 pages").arg(limits::pages));
        ++pageNo_;
        PreparedPage p;
        p.size = QSizeF(pageW_, pageH_);
        out_.pages.push_back(std::move(p));
        curY_ = page_->topMargin * kPxPerMm;
        const bool first = firstPageOfSection_;
        firstPageOfSection_ = false;
        // Free objects go down first, so the bands are painted over them. They are placed from the
        // margins and do not move the bands.
        for (auto &o : freeObjects_) {
            object_ = o.def->name;
            Laid l;
            layoutObject(o, l, false);
            place(l, left_, page_->topMargin * kPxPerMm);
        }
        if (first && title_ && page_->titleBeforeHeader)
            printFixed(title_);
        // "First" here means the first page of this template page, which need not be page 1 of the
        // report.
        if (pageHeader_ && (!first || pageHeader_->def->printOnFirstPage))
            printFixed(pageHeader_);
        if (first && title_ && !page_->titleBeforeHeader)
            printFixed(title_);
        if (columnHeader_)
            printFixed(columnHeader_);
        for (CBand *h : reprint_)
            printFixed(h);
        contentTop_ = curY_;
    }

    // Closes the page: prints its footers and overlay, settles its height, takes its outline entry
    // and hands it to the sink if there is one. `last` is set for the final page of the template
    // page.
    void endPage(bool last)
    {
        flushColumns();
        if (subDepth_ > 0)
            return;
        if (columnFooter_)
            printFixed(columnFooter_);
        // Here the first page is that of the whole report.
        const bool firstPage = pageNo_ == 1;
        if (pageFooter_ && (!last || pageFooter_->def->printOnLastPage) &&
            (!firstPage || pageFooter_->def->printOnFirstPage)) {
            // The footer sits on the bottom margin however short the content is; on endless paper
            // it follows the content.
            if (!page_->endlessHeight)
                curY_ = pageH_ - page_->bottomMargin * kPxPerMm - pageFooter_->def->height;
            printFixed(pageFooter_);
        }
        // Printed last so that it lies on top. curY_ is put back because the height of endless
        // paper is taken from it below.
        if (overlay_) {
            const double y = curY_;
            curY_ = page_->topMargin * kPxPerMm;
            printFixed(overlay_);
            curY_ = y;
        }
        auto &page = out_.pages.back();
        if (page_->endlessHeight)
            page.size.setHeight(curY_ + page_->bottomMargin * kPxPerMm);
        // The outline entry is the first line, up to 60 characters, of the first text on the page
        // that is not blank.
        QString first;
        for (const auto &it : page.items) {
            if (it.kind == PreparedItem::Text && !it.text.trimmed().isEmpty()) {
                first = it.text.section(QLatin1Char('\n'), 0, 0).left(60);
                break;
            }
        }
        // The sink gets the page for good, so a text on it cannot be filled in later. Clearing the
        // list keeps one page in memory at a time.
        if (sink_) {
            sink_->addPage(std::move(page), first);
            out_.pages.clear();
        } else {
            out_.outline << first;
        }
        // A progress callback that returns false stops the report by exception.
        if (r_.progress_ && !r_.progress_(pageNo_))
            throw ReportCancelled();
    }

    void newPage()
    {
        endPage(false);
        startPage();
    }

    // A band printed where the page wants it, with no page break (headers, footers, title).
    void printFixed(CBand *b)
    {
        // The handler goes first, as it may hide the band. A hidden one takes no room here, and
        // its child is left out with it.
        runHandler(b->def->onBeforePrint, b->def->name);
        if (!b->shown())
            return;
        Laid l = layoutBand(b);
        place(l, left_, curY_);
        curY_ += l.height;
        resetHostedBy(b);
        if (b->child)
            printFixed(b->child);
    }

    // Ends a row of columns. While columns fill side by side curY_ stays at their top; only here
    // does it move down, by the tallest of them.
    void flushColumns()
    {
        if (column_ > 0) {
            curY_ += columnRowHeight_;
            column_ = 0;
            columnRowHeight_ = 0;
        }
    }

    // Adds up designed heights, as the children are not laid out yet and may still stretch.
    double childrenHeight(CBand *b) const
    {
        double h = 0;
        for (CBand *c = b->child; c; c = c->child)
            h += c->def->height;
        return h;
    }

    // Prints a band in the flow of the page: runs its handler, lays it out, moves to a new page if
    // it does not fit, places it, resets the aggregates it shows and goes on with its child.
    void printBand(CBand *b, bool isDataRow = false)
    {
        const BandDef &d = *b->def;
        runHandler(d.onBeforePrint, d.name);
        if (!b->shown()) {
            if (b->child && d.printChildIfInvisible)
                printBand(b->child);
            return;
        }
        // Only data rows run in columns; headers, footers and children of the same band take the
        // full width.
        const int columns = isDataRow ? d.columns : 0;
        if (columns <= 1 || column_ == 0)
            flushColumns();
        // A band taller than a page would never fit. At the top of a page it is placed anyway,
        // which keeps it from asking for new pages without end.
        const bool atTop = curY_ <= contentTop_ + 0.01;
        Laid l = layoutBand(b);
        // Children to be kept with the band are counted in, so the break comes before the band and
        // not between them.
        const double need = l.height + ((d.keepChild || d.keepTogether) ? childrenHeight(b) : 0);
        // The page may break only before the first column; the others have to stay beside it.
        if (columns <= 1 || column_ == 0) {
            if (d.startNewPage && !atTop && !page_->endlessHeight && subDepth_ == 0) {
                newPage();
                // Laid out again because the page number in its texts may have changed. The
                // objects' handlers run a second time for this, the band's own handler does not.
                l = layoutBand(b);
            } else if (!atTop && curY_ + need > bottomLimit() + 0.01) {
                newPage();
                l = layoutBand(b);
            }
        }
        if (columns > 1) {
            const double usable = pageW_ - left_ - page_->rightMargin * kPxPerMm;
            // Without a width of its own a column takes an equal share: 600 usable pixels and
            // three columns give 200 each, starting at 0, 200 and 400 when there is no gap.
            const double colW = d.columnWidth > 0 ? d.columnWidth : usable / columns;
            place(l, left_ + column_ * (colW + d.columnGap), curY_);
            columnRowHeight_ = std::max(columnRowHeight_, l.height);
            if (++column_ >= columns)
                flushColumns();
        } else {
            place(l, left_, curY_);
            curY_ += l.height;
        }
        resetHostedBy(b);
        if (b->child)
            printBand(b->child);
    }

    // Moves a laid-out band from its own coordinates to the page and adds its items to the page
    // that is open.
    void place(const Laid &l, double x, double y)
    {
        auto &items = out_.pages.back().items;
        // Done before the items are added, while the size of the list still tells where they will
        // start: on a page holding 10 things, the band's item 2 becomes item 12.
        for (const auto &[index, object] : l.late)
            late_.push_back(LateText{out_.pages.size() - 1, items.size() + index, object, rows_, line_, lineAll_});
        // Pages handed on are not kept: only what stays in memory counts.
        if (!sink_)
            itemCount_ += static_cast<qint64>(l.items.size());
        if (itemCount_ > limits::items || items.size() + l.items.size() > static_cast<size_t>(limits::itemsPerPage))
            tooBig(QStringLiteral("the report places more than %1 things on its pages (%2 on one page)")
                       .arg(limits::items)
                       .arg(limits::itemsPerPage));
        // The counting pass keeps to the limits but stores nothing, as only the heights matter to
        // it.
        if (countOnly_)
            return;
        for (const auto &it : l.items) {
            items.push_back(it);
            items.back().rect.translate(x, y);
        }
    }

    // Data
    int rowCountOf(const CBand *b, const Dataset **ds)
    {
        *ds = nullptr;
        // A band without a data set prints a fixed number of times; `ds` stays null and there is
        // no row to move.
        if (b->def->dataSetName.isEmpty())
            return std::max(b->def->rowCount, 0);
        *ds = r_.datasets_.value(b->def->dataSetName.toLower());
        if (!*ds) {
            problem(QStringLiteral("%1: no data set %2").arg(b->def->name, b->def->dataSetName));
            return 0;
        }
        return (*ds)->rowCount();
    }

    QVariant groupValue(CBand *g)
    {
        // Without a condition the value is the same null for each row, so the band's rows form one
        // single group.
        if (!g->condition)
            return {};
        object_ = g->def->name;
        return eval(*g->condition, g->def->name);
    }

    // Headers run from outer to inner and footers the other way. With two groups the outer one,
    // level 0, takes footer 1 and the inner one footer 0; with a single footer only the inner
    // group has one.
    CBand *groupFooterFor(const DataNode &n, size_t level) const
    {
        const size_t count = n.groupHeaders.size();
        const size_t idx = count - 1 - level;
        return idx < n.groupFooters.size() ? n.groupFooters[idx] : nullptr;
    }

    // Prints a data band row by row with its headers, groups, details and footers, and calls
    // itself for the details. Row positions stay in rows_, so a detail's expressions see the
    // master's current row. With no rows, or none that passes the filter, nothing is printed.
    void printNode(DataNode &n)
    {
        const Dataset *ds = nullptr;
        const int count = rowCountOf(n.data, &ds);
        // Where there is a filter this also leaves the data set on the first row that passes,
        // which is the row the header then shows.
        if (count == 0 || !anyRowPasses(n, ds, count))
            return;
        const int savedLine = line_;
        if (n.header) {
            printBand(n.header);
            if (n.header->def->reprintOnNewPage)
                reprint_.push_back(n.header);
        }
        const size_t levels = n.groupHeaders.size();
        std::vector<QVariant> last(levels);
        bool first = true; // the first row that passes the filter
        int lastRow = 0;
        line_ = 0;
        for (int row = 0; row < count; ++row) {
            // Rows the filter drops count as well, since the limit is there to bound the work.
            if (++dataRows_ > limits::dataRows)
                tooBig(QStringLiteral("the report prints more than %1 data rows").arg(limits::dataRows));
            if (ds)
                rows_[ds] = row;
            if (n.data->filter && !truthOf(eval(*n.data->filter, n.data->def->name)))
                continue;
            // Runs before the group conditions are worked out, so what the script sets here can
            // decide the group.
            runHandler(n.data->def->onAfterData, n.data->def->name);
            size_t changed = levels;
            std::vector<QVariant> now(levels);
            for (size_t g = 0; g < levels; ++g)
                now[g] = groupValue(n.groupHeaders[g]);
            // The outermost change counts, and the groups inside it start anew with it. Grouped by
            // region and city, a new region reopens both even if the city's name is the same.
            for (size_t g = 0; g < levels; ++g) {
                if (first || now[g] != last[g]) {
                    changed = g;
                    break;
                }
            }
            if (!first && changed < levels) {
                // Footers belong to the group that has just ended, so they print with its last row
                // as the current one; then the new row comes back.
                rows_[ds] = lastRow;
                closeGroups(n, changed);
                rows_[ds] = row;
            }
            first = false;
            lastRow = row;
            for (size_t g = changed; g < levels; ++g) {
                printBand(n.groupHeaders[g]);
                if (n.groupHeaders[g]->def->reprintOnNewPage)
                    reprint_.push_back(n.groupHeaders[g]);
                // Row numbers start again with each group that opens, while lineAll_ runs on.
                line_ = 0;
            }
            last = now;
            ++line_;
            ++lineAll_;
            printBand(n.data, true);
            // Added before the next row can close a group, so this row is in the footer's totals.
            accumulate(n.data);
            for (auto &detail : n.details) {
                // Details count their own lines; the master's number returns after each of them.
                const int keepLine = line_;
                printNode(*detail);
                line_ = keepLine;
            }
        }
        // The loop may have ended on rows the filter dropped. The last groups and the footer must
        // show the last row printed.
        if (ds && !first)
            rows_[ds] = lastRow;
        closeGroups(n, 0);
        flushColumns();
        // The header is taken off the list before the footer prints, so a page break at the footer
        // does not repeat it.
        if (n.header && n.header->def->reprintOnNewPage)
            std::erase(reprint_, n.header);
        if (n.footer)
            printBand(n.footer);
        line_ = savedLine;
    }

    // A band whose filter lets no row through prints no header and no footer either.
    bool anyRowPasses(DataNode &n, const Dataset *ds, int count)
    {
        // Tries rows from the start and stops at the first that passes, leaving the data set
        // there; the loop in printNode sets the row itself.
        if (!n.data->filter)
            return true;
        for (int row = 0; row < count; ++row) {
            if (ds)
                rows_[ds] = row;
            if (truthOf(eval(*n.data->filter, n.data->def->name)))
                return true;
        }
        return false;
    }

    // Closes the groups from the innermost out to `downTo`. With three groups and downTo 1 these
    // are 2 and then 1.
    void closeGroups(DataNode &n, size_t downTo)
    {
        for (size_t g = n.groupHeaders.size(); g-- > downTo;) {
            // A closed group's header must not come back on the page its own footer may start.
            if (n.groupHeaders[g]->def->reprintOnNewPage)
                std::erase(reprint_, n.groupHeaders[g]);
            if (CBand *f = groupFooterFor(n, g))
                printBand(f);
        }
    }

    // Objects
    QString memoText(const CObject &o)
    {
        const ObjectDef &d = *o.def;
        FormatSettings fs = r_.format_;
        if (!d.displayFormat.decimalSeparator.isNull())
            fs.decimalSeparator = d.displayFormat.decimalSeparator;
        QString s;
        // A text given by the script replaces the one from the template until the script changes
        // it again.
        for (const auto &p : o.scriptParts ? *o.scriptParts : o.parts) {
            if (!p.expr) {
                s += p.literal;
                continue;
            }
            bool unknown = false;
            const QVariant v = eval(*p.expr, d.name, &unknown);
            // One unknown name leaves the whole memo blank, not a text with a hole in it.
            if (unknown)
                return {};
            // Noted before a zero is hidden, so a highlight's condition can still test for it.
            lastValue_ = v;
            try {
                // A hidden zero adds nothing, but the words around it in the memo remain.
                if (d.hideZeros && isNumber(v) && v.toDouble() == 0)
                    continue;
                // A format written with the expression goes first. The memo's own display format
                // is used only where it suits the type of the value, and anything else is shown in
                // the plain way.
                if (!p.formatKind.isNull()) {
                    s += applyFormat(v, p.formatKind, p.format, fs);
                } else if (!d.displayFormat.kind.isNull() &&
                           ((d.displayFormat.kind == QLatin1Char('n') && isNumber(v)) ||
                            (d.displayFormat.kind == QLatin1Char('d') &&
                             (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ||
                              v.typeId() == QMetaType::QTime)) ||
                            (d.displayFormat.kind == QLatin1Char('b') && v.typeId() == QMetaType::Bool))) {
                    s += applyFormat(v, d.displayFormat.kind, d.displayFormat.format, fs);
                } else {
                    s += valueToText(v, fs);
                }
            } catch (const ExpressionError &e) {
                fail(d.name, e.what());
            }
        }
        if (d.htmlTags) {
            // Tags are taken out, not carried out: "<b>Total</b>" prints as "Total".
            static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
            s.remove(tags);
        }
        return s;
    }

    static QSizeF measure(const QString &text, const FontDef &font, double width, bool wrap, bool *oneLine = nullptr)
    {
        return measureText(text, font, width, wrap, oneLine);
    }

    // The height of a stretching memo's text; a text that stays one line keeps its width for drawing.
    // The counting pass notes, in order, the texts it found one line long with their widths, so that
    // the pass writing the pages does not shape them again; a note that does not match the text (a page
    // number) is not used.
    double stretchHeight(PreparedItem &it, const FontDef &font, double width, bool wrap)
    {
        // Fifteen bits of a hash over the text and its width; the sixteenth is the mark for "one
        // line", so a check of 0x1234 is noted as 0x9234.
        const auto key = static_cast<quint16>((qHash(it.text) ^ qHash(width)) & 0x7FFF);
        if (replay_ && replayAt_ < replay_->keys.size()) {
            // The place moves on whether or not the note fits, so the two passes have to ask for
            // their texts in the same order. The Engines of subreports take and read no notes in
            // either pass, which keeps that order whole.
            const size_t at = replayAt_++;
            if (replay_->keys[at] == (key | 0x8000)) {
                it.lineWidth = replay_->widths[at];
                return lineHeight(font);
            }
        }
        bool oneLine = false;
        const QSizeF size = measure(it.text, font, width, wrap, &oneLine);
        if (oneLine)
            it.lineWidth = static_cast<float>(size.width());
        // Noted for texts of several lines too, so that later notes stay at their places.
        if (record_) {
            record_->keys.push_back(oneLine ? key | 0x8000 : key);
            record_->widths.push_back(it.lineWidth);
        }
        return size.height();
    }

    // Built for the first item of an object and shared by the later ones; an item then holds only
    // a pointer.
    static std::shared_ptr<const ItemStyle> lookOf(CObject &o)
    {
        if (o.look)
            return o.look;
        const ObjectDef &d = *o.def;
        auto st = std::make_shared<ItemStyle>();
        st->frame = d.frame;
        st->fill = d.fill;
        // A line or shape has no sides to choose from, and renderPage draws a shape's outline only
        // if some side is set.
        if (d.kind == ObjectKind::Line || d.kind == ObjectKind::Shape)
            st->frame.sides = 15;
        if (d.kind == ObjectKind::Memo) {
            st->font = d.font;
            st->hAlign = static_cast<quint8>(d.hAlign);
            st->vAlign = static_cast<quint8>(d.vAlign);
            st->wordWrap = d.wordWrap;
            st->rotation = static_cast<qint16>(d.rotation);
            st->gapX = d.gapX;
            st->gapY = d.gapY;
        }
        o.look = st;
        return o.look;
    }

    // The human-readable line under a barcode, or the code itself when it cannot be drawn.
    static std::shared_ptr<const ItemStyle> textLookOf(CObject &o)
    {
        if (!o.textLook) {
            auto st = std::make_shared<ItemStyle>();
            st->font = o.def->font;
            st->hAlign = 1;
            st->wordWrap = false;
            o.textLook = st;
        }
        return o.textLook;
    }

    // Works out one object and adds its items to `l` in the band's coordinates. When `growth` is
    // given, each way out must add one entry to it, also for an object that prints nothing,
    // because layoutBand reads the last entry as this object's.
    void layoutObject(CObject &o, Laid &l, bool stretch, std::vector<std::pair<double, double>> *growth = nullptr)
    {
        const ObjectDef &d = *o.def;
        object_ = d.name;
        PreparedItem it;
        it.rect = d.rect;
        it.look = lookOf(o);
        double grow = 0;
        switch (d.kind) {
        case ObjectKind::Memo: {
            it.kind = PreparedItem::Text;
            // Only a pass that does not know the count and keeps its pages can fill the text in
            // later; run() tests the same things.
            if (o.usesTotalPages && totalPages_ < 0 && !needSecondPass_ && !sink_)
                l.late.emplace_back(l.items.size(), &o);
            // A memo of plain words sets no value, and a highlight must not see the one of the
            // memo before it.
            lastValue_ = QVariant();
            // The counting pass works out what changes a size, or whether the memo prints at all.
            if (!countOnly_ || d.autoWidth || (stretch && d.stretchMode != 0) || !o.highlights.empty())
                it.text = memoText(o);
            if (!o.highlights.empty() && !highlight(o, it)) {
                if (growth)
                    growth->push_back({d.rect.bottom(), 0});
                return;
            }
            // The edge the text is aligned to stays in place. Aligned right at 200 with a text 60
            // wide, the box runs from 140 to 200.
            if (d.autoWidth) {
                const double w = measure(it.text, d.font, 1e6, false).width() + 2 * d.gapX;
                if (d.hAlign == 2)
                    it.rect.setLeft(it.rect.right() - w);
                else if (d.hAlign == 1)
                    it.rect = QRectF(it.rect.center().x() - w / 2, it.rect.top(), w, it.rect.height());
                else
                    it.rect.setWidth(w);
            }
            // The band must stretch as well as the memo, and a turned text keeps its box.
            if (stretch && d.stretchMode != 0 && d.rotation == 0) {
                const double h = stretchHeight(it, d.font, it.rect.width() - 2 * d.gapX, d.wordWrap) + 2 * d.gapY;
                // A box 20 high with 35 of text and gaps grows by 15. If the text needs only 12
                // the box stays, unless it may shrink, and then the growth is -8.
                if (h > it.rect.height() || d.canShrink) {
                    grow = h - it.rect.height();
                    it.rect.setHeight(h);
                }
            }
            break;
        }
        case ObjectKind::Line:
            it.kind = PreparedItem::Line;
            if (!d.diagonal) {
                // A straight line keeps only its longer extent.
                if (std::fabs(d.rect.width()) >= std::fabs(d.rect.height()))
                    it.rect.setHeight(0);
                else
                    it.rect.setWidth(0);
            }
            break;
        case ObjectKind::Shape:
            // Only shape 2 is an ellipse. Kinds above 2 are drawn as rectangles and listed as a
            // problem.
            it.kind = d.shape == 2 ? PreparedItem::Ellipse : PreparedItem::Rect;
            if (d.shape > 2)
                problem(QStringLiteral("%1: Shape").arg(d.name));
            break;
        case ObjectKind::Picture:
            layoutPicture(o, it);
            break;
        case ObjectKind::Barcode:
            // May add the caption under the bars to `l` itself; the item with the bars follows at
            // the end.
            layoutBarcode(o, it, l);
            break;
        // The subreport adds its own items and asks for room through minHeight, so it counts as
        // not growing.
        case ObjectKind::Subreport:
            layoutSubreport(d, l);
            if (growth)
                growth->push_back({d.rect.bottom(), 0});
            return;
        }
        if (growth)
            growth->push_back({d.rect.bottom(), grow});
        l.items.push_back(std::move(it));
    }

    // Applies the highlights whose conditions hold to the item's look; false when one of them hides it.
    bool highlight(CObject &o, PreparedItem &it)
    {
        const ObjectDef &d = *o.def;
        // From here until the function is left, the name Value in a condition means the memo's
        // last value. The guard clears it on an exception too.
        memoValue_ = lastValue_;
        const auto done = qScopeGuard([this] { memoValue_.reset(); });
        quint32 holds = 0;
        bool visible = true;
        // The set of conditions that hold is kept in 32 bits, hence the bound.
        for (size_t i = 0; i < o.highlights.size() && i < 32; ++i) {
            bool unknown = false;
            const QVariant v = eval(*o.highlights[i], d.name, &unknown);
            if (unknown || !truthOf(v))
                continue;
            holds |= 1u << i;
            // When several conditions hold, the last of them decides whether the memo shows.
            visible = d.highlights[i].visible;
        }
        if (!visible)
            return false;
        if (holds == 0)
            return true;
        // A look is made once for each set of highlights that occurs, so thousands of rows share a
        // few. Within a set later highlights override earlier ones, each changing only the parts
        // it is told to.
        auto look = o.highlightLooks.value(holds);
        if (!look) {
            auto st = std::make_shared<ItemStyle>(*lookOf(o));
            for (size_t i = 0; i < o.highlights.size() && i < 32; ++i) {
                if (!(holds & (1u << i)))
                    continue;
                const HighlightDef &h = d.highlights[i];
                if (h.applyFont)
                    st->font = h.font;
                if (h.applyFill)
                    st->fill = h.fill;
                if (h.applyFrame)
                    st->frame = h.frame;
            }
            look = st;
            o.highlightLooks.insert(holds, look);
        }
        it.look = std::move(look);
        return true;
    }

    // The subreport's page laid out in its box, as one piece: the band it stands in grows to hold it.
    void layoutSubreport(const ObjectDef &d, Laid &l)
    {
        const PageDef *body = nullptr;
        for (const auto &page : r_.template_.pages) {
            if (page.subreportBody && page.name.compare(d.subPage, Qt::CaseInsensitive) == 0)
                body = &page;
        }
        if (!body)
            return;
        // Also where a subreport that contains itself comes to a stop, with a problem listed and
        // no exception.
        if (subDepth_ >= limits::subreportDepth) {
            problem(QStringLiteral("%1: subreports nest deeper than %2").arg(d.name).arg(limits::subreportDepth));
            return;
        }
        if (++subreports_ > limits::subreports)
            tooBig(QStringLiteral("the report prints more than %1 subreports").arg(limits::subreports));
        // The inner Engine takes over the current rows, so its expressions can read the master's
        // fields. Counters and script variables go in and come back out, which makes the limits
        // hold for the report as a whole and keeps what the inner script set.
        Engine sub(r_, totalPages_, nullptr, countOnly_);
        sub.subreports_ = subreports_;
        sub.subDepth_ = subDepth_ + 1;
        sub.rows_ = rows_;
        sub.pageNo_ = pageNo_;
        sub.mainRun_ = true;
        sub.scriptVars_ = scriptVars_;
        sub.scriptSteps_ = scriptSteps_;
        sub.dataRows_ = dataRows_;
        // With subDepth_ above 0 nothing breaks the page, so the whole body ends up on the first
        // page of `sub`.
        sub.runPage(*body);
        scriptSteps_ = sub.scriptSteps_;
        dataRows_ = sub.dataRows_;
        subreports_ = sub.subreports_;
        scriptVars_ = sub.scriptVars_;
        object_ = d.name;
        // A page count inside waits for the second pass, as it would when it also sums something.
        if (sub.needSecondPass_ || !sub.late_.empty())
            needSecondPass_ = true;
        if (sub.out_.pages.empty())
            return;
        // The items move from the inner page to the place of the box in the band.
        for (auto &it : sub.out_.pages.front().items) {
            it.rect.translate(d.rect.topLeft());
            l.items.push_back(std::move(it));
        }
        // Tells the band how far down the content reaches: a box at 10 holding 80 of content needs
        // a band at least 90 high.
        l.minHeight = std::max(l.minHeight, d.rect.top() + sub.curY_);
    }

    // Tries the sources in turn and takes the first that gives an image: setPicture, the script,
    // the data field, the file link, then the picture saved in the template. If none does, the
    // item keeps its box and shows just its frame.
    void layoutPicture(CObject &o, PreparedItem &it)
    {
        const ObjectDef &d = *o.def;
        it.kind = PreparedItem::Image;
        QImage img = r_.pictures_.value(d.name.toLower());
        if (img.isNull())
            img = o.scriptPicture;
        if (img.isNull() && !d.dataField.isEmpty()) {
            const QVariant v = field(d.dataSet, d.dataField);
            if (v.typeId() == QMetaType::QByteArray)
                img.loadFromData(v.toByteArray());
            else if (v.typeId() == QMetaType::QString) // a blob read as one character per byte
                img.loadFromData(v.toString().toLatin1());
            else if (v.typeId() == QMetaType::QImage)
                img = v.value<QImage>();
        }
        if (img.isNull() && !o.parts.empty()) {
            QString path;
            for (const auto &p : o.parts)
                path += p.expr ? valueToText(eval(*p.expr, d.name), r_.format_) : p.literal;
            img.load(path);
        }
        if (img.isNull())
            img = d.picture;
        if (img.isNull())
            return;
        auto picture = std::make_shared<ItemPicture>();
        picture->image = img;
        it.picture = std::move(picture);
        const QRectF box = d.rect;
        // The size in 96 dpi pixels by the image's own resolution: 600 pixels at 300 dpi take 192.
        // The floor of 1 keeps an image that states no resolution from dividing by zero.
        QSizeF size = img.size() * (96.0 / std::max(1.0, img.dotsPerMeterX() * 0.0254));
        if (d.stretched) {
            // Keeping the proportions matters only when the picture is stretched to its box;
            // otherwise it has its natural size.
            size = d.keepAspect ? size.scaled(box.size(), Qt::KeepAspectRatio) : box.size();
        }
        QPointF at = box.topLeft();
        if (d.center)
            at = QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2);
        it.rect = QRectF(at, size).intersected(box);
    }

    // Encodes the value and scales its bars to the box. A blank value leaves an item without bars,
    // and one that cannot be encoded is printed as text, with the problem listed.
    void layoutBarcode(CObject &o, PreparedItem &it, Laid &l)
    {
        const ObjectDef &d = *o.def;
        it.kind = PreparedItem::Bars;
        const QString value = o.barcode ? valueToText(eval(*o.barcode, d.name), r_.format_) : memoText(o);
        if (value.trimmed().isEmpty())
            return;
        BarcodeBars bars;
        QString error;
        if (!encodeBarcode(d.barType, value, bars, error)) {
            problem(QStringLiteral("%1: %2").arg(d.name, error));
            it.kind = PreparedItem::Text;
            it.text = value;
            it.look = textLookOf(o);
            return;
        }
        if (bars.matrix) {
            // Square modules as large as the box allows, from its top left corner.
            const double module = std::min(d.rect.width() / bars.size.width(), d.rect.height() / bars.size.height());
            auto picture = std::make_shared<ItemPicture>();
            for (const auto &b : bars.bars)
                picture->bars.emplace_back(b.x() * module, b.y() * module, b.width() * module, b.height() * module);
            it.picture = std::move(picture);
            return;
        }
        // Quiet zones keep the code readable beside neighbouring text.
        constexpr double quiet = 10;
        const double textH = d.showText ? measure(bars.text, d.font, 1e6, false).height() : 0;
        // The quiet zones are part of the width to be scaled. A code 80 units wide in a box of 200
        // gets 200 / (80 + 20) = 2 pixels a unit, and its first bar starts 20 pixels in.
        const double scaleX = d.rect.width() / (bars.size.width() + 2 * quiet);
        // The caption's height comes off the bottom of the box and the bars fill the rest, at
        // least 1 pixel.
        const double barsH = std::max(1.0, d.rect.height() - textH);
        auto picture = std::make_shared<ItemPicture>();
        for (const auto &b : bars.bars)
            picture->bars.emplace_back((b.x() + quiet) * scaleX, b.y() * barsH, b.width() * scaleX, b.height() * barsH);
        it.picture = std::move(picture);
        if (d.showText) {
            PreparedItem t;
            t.kind = PreparedItem::Text;
            t.rect = QRectF(d.rect.left(), d.rect.bottom() - textH, d.rect.width(), textH);
            t.text = bars.text;
            t.look = textLookOf(o);
            l.items.push_back(std::move(t));
        }
    }

    // Lays out a band from its corner and finds its final height: handlers first, then the objects
    // from top to bottom, then the height, and last whatever depends on that height.
    Laid layoutBand(CBand *b)
    {
        Laid l;
        const BandDef &d = *b->def;
        l.height = d.height;
        // All handlers run before the first object is laid out, so a script on one object can
        // still hide or change another.
        for (auto &o : b->objects)
            runHandler(o.def->onBeforePrint, o.def->name, &o);
        // Objects in the order they stand, so those below a growing memo move down with it.
        std::vector<CObject *> order;
        for (auto &o : b->objects) {
            if (o.shown())
                order.push_back(&o);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const CObject *x, const CObject *y) { return x->def->rect.top() < y->def->rect.top(); });
        std::vector<std::pair<double, double>> growth; // original bottom, growth
        // Growth of the objects above, taken in as the objects' tops pass their bottoms.
        std::priority_queue<std::pair<double, double>, std::vector<std::pair<double, double>>, std::greater<>> above;
        // Starts at 0 and only rises, so objects below a memo that shrank are not pulled up.
        double reached = 0;
        double maxBottom = 0, maxOrigBottom = 0;
        std::vector<size_t> maxHeightItems;
        std::vector<std::pair<size_t, const CObject *>> docked;
        for (CObject *o : order) {
            const size_t firstItem = l.items.size();
            // An object is pushed down by those whose designed bottom lies at or above its top;
            // half a pixel is allowed for boxes that touch. If a memo from 0 to 20 grew by 15, an
            // object at 20 moves to 35, while one at 10 beside it stays.
            while (!above.empty() && above.top().first <= o->def->rect.top() + 0.5) {
                reached = std::max(reached, above.top().second);
                above.pop();
            }
            const double shift = d.stretched && o->def->shiftAlways ? reached : 0;
            layoutObject(*o, l, d.stretched, &growth);
            // The shift is added to the object's own growth, so pushes add up: moved by 15 and
            // grown by 5, it moves the next one below by 20.
            growth.back().second += shift;
            above.push(growth.back());
            for (size_t k = firstItem; k < l.items.size(); ++k) {
                l.items[k].rect.translate(0, shift);
                maxBottom = std::max(maxBottom, std::max(l.items[k].rect.bottom(), l.items[k].rect.top()));
            }
            maxOrigBottom = std::max(maxOrigBottom, o->def->rect.bottom());
            if (o->def->kind == ObjectKind::Memo && o->def->stretchMode == 2)
                maxHeightItems.push_back(firstItem);
            if (o->def->dock != 0 && firstItem < l.items.size())
                docked.emplace_back(firstItem, o);
        }
        // The space designed below the lowest object is kept. With a height of 50, a lowest bottom
        // of 40 and content now reaching 70, the band becomes 80 high; it does not go below its
        // designed height.
        if (d.stretched)
            l.height = std::max(d.height, maxBottom + std::max(0.0, d.height - maxOrigBottom));
        l.height = std::max(l.height, l.minHeight);
        // Memos that fill the band's height get their bottom only now, as objects after them could
        // still make the band grow.
        for (size_t k : maxHeightItems)
            l.items[k].rect.setBottom(l.height);
        dock(l, d, docked);
        return l;
    }

    // Docked objects. The designer saves where docking put them, so they stay there while the band
    // keeps the size it had in the designer; when it does not, they dock again, side by side in the
    // order they stood: left ones from the left edge, right ones from the right, a width one between.
    void dock(Laid &l, const BandDef &d, const std::vector<std::pair<size_t, const CObject *>> &docked)
    {
        if (docked.empty())
            return;
        const double width = pageW_ - left_ - page_->rightMargin * kPxPerMm;
        // A band that records no designed width counts as unchanged, as there is nothing to
        // compare with.
        const bool sameWidth = d.width <= 0 || std::fabs(d.width - width) < 0.5;
        const bool sameHeight = std::fabs(l.height - d.height) < 0.01;
        std::vector<std::pair<size_t, const CObject *>> lefts, rights, widths;
        for (const auto &e : docked) {
            // 1 docks left and 2 right; the other kinds are placed afterwards, once the room
            // between those two is known.
            const int kind = e.second->def->dock;
            (kind == 1 ? lefts : kind == 2 ? rights : widths).push_back(e);
        }
        auto byLeft = [](const auto &x, const auto &y) { return x.second->def->rect.left() < y.second->def->rect.left(); };
        std::stable_sort(lefts.begin(), lefts.end(), byLeft);
        // Sorted from the rightmost inward, by swapping the two sides of the comparison.
        std::stable_sort(rights.begin(), rights.end(), [&](const auto &x, const auto &y) { return byLeft(y, x); });
        double leftEdge = 0, rightEdge = width;
        if (!sameWidth) {
            // Each object starts where the one before ended: with widths 100 and 50 the second
            // begins at 100, and what lies between the docks begins at 150.
            for (const auto &[index, o] : lefts) {
                l.items[index].rect.moveLeft(leftEdge);
                leftEdge += o->def->rect.width();
            }
            for (const auto &[index, o] : rights) {
                l.items[index].rect.moveRight(rightEdge);
                rightEdge -= o->def->rect.width();
            }
        }
        for (const auto &[index, o] : widths) {
            QRectF &r = l.items[index].rect;
            switch (o->def->dock) {
            case 3:
                if (!sameWidth)
                    r.moveLeft((width - r.width()) / 2);
                break;
            case 4:
                if (!sameWidth) {
                    r.setLeft(leftEdge);
                    r.setRight(std::max(leftEdge, rightEdge));
                }
                break;
            case 5:
                // Keeps the designed distance to the bottom edge: 5 above the bottom of a band 50
                // high stays 5 above it at any height.
                if (!sameHeight)
                    r.moveBottom(l.height - (d.height - o->def->rect.bottom()));
                break;
            case 6:
                if (!sameWidth || !sameHeight)
                    r = QRectF(leftEdge, 0, std::max(0.0, rightEdge - leftEdge), l.height);
                break;
            default:
                break;
            }
        }
    }

    Report &r_;
    int totalPages_;
    bool needSecondPass_ = false;
    // Above 0 only while late texts are filled in; otherwise pageNo_ is the page number shown.
    int pageOverride_ = 0;
    std::vector<LateText> late_;
    // Bands of pages already laid out stay alive for their late texts.
    std::vector<std::unique_ptr<CBand>> doneBands_;
    std::vector<std::vector<CObject>> doneFree_;
    QDateTime now_;
    QHash<QString, QString> templateVars_;
    QHash<QString, NodePtr> varCache_;
    QHash<QString, QVariant> varValues_; // during one use of a variable
    QHash<QString, QVariant> scriptVars_; // set by the script, by lower-case name
    QHash<QString, CObject *> objectsByName_;
    QHash<QString, CBand *> bandsByName_;
    CObject *selfObject_ = nullptr;
    int scriptSteps_ = 0;
    bool mainRun_ = false;
    QHash<QString, int> fieldIndex_;
    // The current row of each data set, shared by the whole tree of bands; nested nodes move only
    // their own.
    QHash<const Dataset *, int> rows_;
    int depth_ = 0, evalHeight_ = 0;
    int line_ = 0, lineAll_ = 0;
    qint64 itemCount_ = 0, dataRows_ = 0;
    PageSink *sink_ = nullptr;
    bool countOnly_ = false;
    int pageNo_ = 0; // pages started
    OneLineNotes *record_ = nullptr;       // the counting pass's notes of one-line texts
    const OneLineNotes *replay_ = nullptr; // read back by the pass that writes the pages
    size_t replayAt_ = 0;
    // 0 for the report itself. Above that, pages do not break, headers and footers are left out
    // and no margin is added.
    int subDepth_ = 0;
    int subreports_ = 0; // laid out so far, nested ones included // above 0: laying out a subreport's page into its box, as one endless page
    QVariant lastValue_; // of the memo's last expression
    std::optional<QVariant> memoValue_; // while a highlight's condition is worked out
    // The object or band at work, named in the problems that field() lists.
    QString object_;
    PreparedReport out_;

    // Everything from here down belongs to the template page being printed, and runPage sets it up
    // afresh.
    const PageDef *page_ = nullptr;
    std::vector<std::unique_ptr<CBand>> bands_;
    std::vector<CObject> freeObjects_;
    std::vector<std::unique_ptr<DataNode>> roots_;
    std::vector<Accum> accums_;
    QHash<CBand *, std::vector<int>> dataAccums_;
    CBand *title_ = nullptr, *summary_ = nullptr, *pageHeader_ = nullptr, *pageFooter_ = nullptr;
    CBand *columnHeader_ = nullptr, *columnFooter_ = nullptr, *overlay_ = nullptr;
    std::vector<CBand *> reprint_;
    // In pixels at 96 dpi. curY_ is where the next band goes, contentTop_ where the data area of
    // the current page begins.
    double pageW_ = 0, pageH_ = 0, left_ = 0, curY_ = 0, contentTop_ = 0;
    bool firstPageOfSection_ = true;
    // The next column to fill. 0 means that no row of columns is open and curY_ can be relied on
    // as the end of the content.
    int column_ = 0;
    double columnRowHeight_ = 0;
};

// Keeps the pages in memory, so one layout is enough unless a page count stands in a text that
// cannot simply be filled in. In that case everything is laid out again with the number of pages
// the first pass gave.
PreparedReport Report::prepare()
{
    problems_.clear();
    try {
        // -1 stands for a page count that is not known yet.
        Engine first(*this, -1);
        PreparedReport pages = first.run();
        if (!first.needsSecondPass())
            return pages;
        // Page counts are known only once every page is laid out.
        Engine second(*this, static_cast<int>(pages.pages.size()));
        return second.run();
    } catch (const ReportError &) {
        throw;
    } catch (const ExpressionError &e) {
        throw ReportError(e.what());
    }
}

namespace {

// Pages laid out only to be counted.
class PageCounter : public PageSink {
public:
    // The pages are dropped at once; the number comes from Engine::pageCount().
    void addPage(PreparedPage, const QString &) override {}
};

// True when some text of the template may show the page count.
bool mentionsPageCount(const Template &t)
{
    // A plain search in the raw text, without parsing. A match that is no real use of the name
    // costs one more pass and changes nothing in the pages.
    auto in = [](const QString &s) { return s.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive); };
    for (const auto &v : t.variables) {
        if (in(v.expression))
            return true;
    }
    for (const auto &page : t.pages) {
        for (const auto &o : page.freeObjects) {
            if (in(o.text) || in(o.expression))
                return true;
        }
        for (const auto &b : page.bands) {
            for (const auto &o : b.objects) {
                if (in(o.text) || in(o.expression))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

// Hands pages to the sink as they are finished. They cannot be changed after that, so when the
// template mentions the page count a first pass has to find it.
void Report::prepare(PageSink &sink)
{
    problems_.clear();
    try {
        int total = -1;
        OneLineNotes oneLine;
        if (mentionsPageCount(template_)) {
            // The page count is known only once every page is laid out: a first pass counts them.
            PageCounter counter;
            // Works out only texts that can change a size, which makes it lighter than the pass
            // that writes, and notes the one-line widths for it.
            Engine count(*this, -1, &counter, true);
            count.noteOneLineTexts(&oneLine);
            count.run();
            total = count.pageCount();
        }
        Engine e(*this, total, &sink);
        // Without a counting pass the notes are empty, and each stretching text is measured as
        // usual. The Engine keeps a pointer, so the notes must outlive its run.
        e.useOneLineNotes(&oneLine);
        e.run();
    } catch (const ReportError &) {
        throw;
    } catch (const ExpressionError &e) {
        throw ReportError(e.what());
    }
}

} // namespace velmar::reporting
