// Contact search: the search form of a text, the score of a contact for a query, the filtered list,
// the duplicate check and the lookup by name.
#include "logic/Contacts.h"

#include "core/Text.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

namespace kx {

namespace {

// The search form is built on code points, so that a letter outside the Basic Multilingual Plane
// stays one letter for the lengths and edit distances of the scoring.
using TForm = std::u32string;
using TFormView = std::u32string_view;

// Calls fn with each code point of text; a lone surrogate is passed on as it is (it folds to a blank).
template <class F>
void ForEachCodePoint(QStringView text, F&& fn) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i + 1].unicode());
            ++i;
        }
        fn(c);
    }
}

// The written-out forms of the Latin-1 letters U+00C0..U+00FF; null where the general rule applies.
constexpr std::array<const char*, 64> KLatin1Folds = {
    "a",     "a", "a", "a", "ae", "a", nullptr, "c",     "e", "e", "e", "e", "i",  "i",     "i",     "i",
    nullptr, "n", "o", "o", "o",  "o", "oe",    nullptr, "o", "u", "u", "u", "ue", nullptr, nullptr, "ss",
    "a",     "a", "a", "a", "ae", "a", nullptr, "c",     "e", "e", "e", "e", "i",  "i",     "i",     "i",
    nullptr, "n", "o", "o", "o",  "o", "oe",    nullptr, "o", "u", "u", "u", "ue", nullptr, nullptr, nullptr,
};

bool IsLetterOrDigit(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
        return true;
    default:
        return false;
    }
}

// Writes the search form of texts into a buffer (emptied first) as if they were one text: a blank is
// written only between two folded pieces with separators between them, so none leads, doubles or trails.
class TSearchFolder {
public:
    explicit TSearchFolder(TForm& out) : FOut(out) { FOut.clear(); }

    void Add(QStringView text) {
        ForEachCodePoint(text, [this](char32_t c) { Fold(c); });
    }
    // A separator between two texts added one after the other.
    void Separate() { FBlankPending = true; }

private:
    void Fold(char32_t c) {
        if (c < 0x80) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                return Put(c);
            if (c >= 'A' && c <= 'Z')
                return Put(c + ('a' - 'A'));
            return Separate();
        }
        if (c >= 0xC0 && c <= 0xFF) {
            if (const char* piece = KLatin1Folds[c - 0xC0]) {
                for (; *piece; ++piece)
                    Put(static_cast<char32_t>(*piece));
                return;
            }
        }
        if (IsLetterOrDigit(c))
            return Put(QChar::toLower(c));
        Separate();
    }

    void Put(char32_t c) {
        if (FBlankPending && !FOut.empty())
            FOut.push_back(U' ');
        FBlankPending = false;
        FOut.push_back(c);
    }

    TForm& FOut;
    bool FBlankPending = false;
};

TForm SearchForm(QStringView text) {
    TForm form;
    TSearchFolder(form).Add(text);
    return form;
}

// Replaces words with the blank-separated words of a search form (which has no empty ones).
void SplitWords(TFormView form, std::vector<TFormView>& words) {
    words.clear();
    size_t start = 0;
    while (start < form.size()) {
        size_t end = form.find(U' ', start);
        if (end == TFormView::npos)
            end = form.size();
        words.push_back(form.substr(start, end - start));
        start = end + 1;
    }
}

// A query folded once and split into its words, for scoring many contacts.
struct TQuery {
    TForm Form;
    std::vector<TFormView> Tokens;

    explicit TQuery(QStringView text) : Form(SearchForm(text)) { SplitWords(Form, Tokens); }
    TQuery(const TQuery&) = delete; // the tokens point into Form
    TQuery& operator=(const TQuery&) = delete;
    bool IsEmpty() const { return Form.empty(); }
};

// Working storage reused from contact to contact, so that scoring a list allocates almost nothing.
struct TScratch {
    TForm Text; // the contact's full search form: name, town, postcode
    size_t NameLength = 0;
    std::vector<TFormView> Words;
    std::vector<int> Row0, Row1;

    TScratch() = default;
    TScratch(const TScratch&) = delete; // the words point into Text
    TScratch& operator=(const TScratch&) = delete;

    void Load(const TKXContact& contact) {
        TSearchFolder folder(Text);
        folder.Add(contact.Name);
        NameLength = Text.size();
        folder.Separate();
        folder.Add(contact.City);
        folder.Separate();
        folder.Add(contact.Zip);
        SplitWords(Text, Words);
    }
};

// The smallest Levenshtein distance between token and the first L characters of word, for L of the
// token's length and one less or more (as far as the word reaches). One table of token against the
// word's first length + 1 characters gives all three in its last row.
int PrefixDistance(TFormView token, TFormView word, TScratch& scratch) {
    const size_t n = token.size();
    const size_t columns = std::min(word.size(), n + 1);
    if (columns + 1 < n) // the word is shorter than every length asked for
        return std::numeric_limits<int>::max();
    std::vector<int>& previous = scratch.Row0;
    std::vector<int>& current = scratch.Row1;
    previous.resize(columns + 1);
    current.resize(columns + 1);
    for (size_t j = 0; j <= columns; ++j)
        previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        for (size_t j = 1; j <= columns; ++j) {
            const int substitution = previous[j - 1] + (token[i - 1] == word[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    int best = static_cast<int>(n + columns + 1);
    for (size_t length = n - 1; length <= n + 1 && length <= columns; ++length)
        best = std::min(best, previous[length]);
    return best;
}

int TokenScore(TFormView token, TScratch& scratch) {
    for (TFormView word : scratch.Words)
        if (word.starts_with(token))
            return 3;
    if (TFormView(scratch.Text).find(token) != TFormView::npos)
        return 2;
    const size_t n = token.size();
    if (n <= 3)
        return 0;
    const int allowed = n >= 8 ? 2 : 1;
    for (TFormView word : scratch.Words)
        if (PrefixDistance(token, word, scratch) <= allowed)
            return 1;
    return 0;
}

int Score(const TQuery& query, TScratch& scratch) {
    if (query.IsEmpty())
        return 1;
    int score = 0;
    for (TFormView token : query.Tokens) {
        const int one = TokenScore(token, scratch);
        if (one == 0)
            return 0;
        score += one;
    }
    if (TFormView(scratch.Text).substr(0, scratch.NameLength).starts_with(query.Form))
        score += 5;
    return score;
}

// The postcode as compared for duplicates: without blanks, trimmed, ASCII letters in upper case.
QString ZipKey(const QString& zip) {
    QString key = zip;
    key.remove(QLatin1Char(' '));
    return AsciiUpper(key.trimmed());
}

} // namespace

QString NormalizeSearch(QStringView text) {
    const TForm form = SearchForm(text);
    return QString::fromUcs4(form.data(), static_cast<qsizetype>(form.size()));
}

int ContactSearchScore(const TKXContact& contact, QStringView query) {
    TScratch scratch;
    scratch.Load(contact);
    return Score(TQuery(query), scratch);
}

std::vector<const TKXContact*> FilterContacts(std::span<const TKXContact> contacts, QStringView query,
                                              const QString& kindId) {
    const TQuery folded(query);
    struct TScored {
        const TKXContact* Contact;
        int Score;
    };
    std::vector<TScored> kept;
    TScratch scratch;
    for (const TKXContact& contact : contacts) {
        if (!kindId.isEmpty() && contact.KindId != kindId)
            continue;
        if (folded.IsEmpty()) {
            kept.push_back({&contact, 1});
            continue;
        }
        scratch.Load(contact);
        if (const int score = Score(folded, scratch); score > 0)
            kept.push_back({&contact, score});
    }
    // A stable sort keeps the list's order among equal scores.
    if (!folded.IsEmpty())
        std::stable_sort(kept.begin(), kept.end(),
                         [](const TScored& a, const TScored& b) { return a.Score > b.Score; });
    std::vector<const TKXContact*> result;
    result.reserve(kept.size());
    for (const TScored& one : kept)
        result.push_back(one.Contact);
    return result;
}

const TKXContact* FindDuplicateContact(std::span<const TKXContact> contacts, const QString& name,
                                       const QString& zip, const QString& exceptId) {
    const QString nameForm = NormalizeSearch(name);
    if (nameForm.isEmpty())
        return nullptr;
    const QString zipKey = ZipKey(zip);
    for (const TKXContact& contact : contacts) {
        if (contact.Deleted || (!exceptId.isEmpty() && contact.Id == exceptId))
            continue;
        if (NormalizeSearch(contact.Name) == nameForm && ZipKey(contact.Zip) == zipKey)
            return &contact;
    }
    return nullptr;
}

QString FindContactByName(TKXRepo& repo, const QString& name, const QString& kindId) {
    const QString nameForm = NormalizeSearch(name);
    if (nameForm.isEmpty())
        return {};
    const std::vector<TKXContact> contacts = repo.Contacts();
    const TKXContact* anyKind = nullptr;
    for (const TKXContact& contact : contacts) {
        if (NormalizeSearch(contact.Name) != nameForm)
            continue;
        if (kindId.isEmpty() || contact.KindId == kindId)
            return contact.Id;
        if (!anyKind)
            anyKind = &contact;
    }
    return anyKind ? anyKind->Id : QString();
}

} // namespace kx
