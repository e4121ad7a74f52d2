/*
 * Turns a fixed table of vehicle makes into the items of the "make" catalog. The table groups
 * names that share vehicle codes and an icon; AddMakeItems walks groups and names in table order,
 * derives each item key through MakeKeyFromName and passes the item to one emitter. Keys are
 * computed and not stored, so the spelling of a name decides its key: "Škoda" gives make.skoda. A
 * make belongs in one group that carries all its vehicle codes, as Honda does, because a second
 * entry would produce the same key again.
 */
#include "catalog/CatalogDataParts.h"
#include "catalog/CatalogDataTable.h"

#include <initializer_list>

namespace kx::catalogdata {

namespace {

// Makes that serve the same vehicles share applies_to and icon; a make's key comes from its name.
struct TMakeGroup {
    // Comma-separated codes without spaces; g. and vt. codes may stand in one list.
    const char* appliesTo;
    const char* icon;
    // The array behind a braced list lives as long as the TMakeGroup it initializes, here the
    // static table. Copying the list copies no names, so a copy must not outlive that group.
    std::initializer_list<const char*> names;
};

// clang-format off
const TMakeGroup kMakeGroups[] = {
    {"g.car", "car", {
        "Abarth", "Alfa Romeo", "Alpina", "Aston Martin", "Audi", "Bentley", "BMW", "Bugatti", "Cadillac",
        "Chevrolet", "Chrysler", "Cupra", "Daihatsu", "Dodge", "DS Automobiles", "Ferrari", "Genesis",
        "Ineos", "Infiniti", "Jaguar", "Jeep", "KGM (SsangYong)", "Lada", "Lamborghini", "Lancia",
        "Land Rover", "Lexus", "Lotus", "Lynk & Co", "Maserati", "Mazda", "McLaren", "Mini", "Nio",
        "Polestar", "Porsche", "Rolls-Royce", "Saab", "Seat", "Škoda", "Smart", "Subaru", "Tesla", "Volvo",
        "Xpeng", "Zeekr", "Ora", "Trabant", "Wartburg", "Borgward"
    }},
    {"g.car,g.commercial", "car", {
        "BYD", "Dacia", "Hyundai", "Kia", "Mitsubishi", "Nissan", "Renault", "Toyota", "Volkswagen", "MG",
        "Opel", "Peugeot", "Citroën", "Fiat", "Ford", "Mercedes-Benz"
    }},
    {"g.car,g.twowheel,vt.lawn_tractor,vt.generator,vt.boat", "car", {"Honda"}},
    {"g.car,g.twowheel,vt.boat", "car", {"Suzuki"}},
    {"g.commercial", "truck", {
        "Isuzu", "Maxus", "Iveco", "MAN", "Scania", "DAF", "Mercedes-Benz Trucks", "Volvo Trucks",
        "Renault Trucks", "Fuso", "Hino", "Tatra", "Ford Trucks", "Setra", "Neoplan", "Solaris", "Van Hool",
        "Iveco Bus", "VDL", "Multicar", "Hako", "Aebi Schmidt", "Bucher Municipal", "Meili", "Reform",
        "Goupil", "Streetscooter", "Mercedes-Benz Bus", "Unimog"
    }},
    {"vt.microcar", "car", {"Aixam", "Ligier", "Microcar", "Chatenet", "Bellier"}},
    {"g.twowheel", "bike", {
        "Aprilia", "Benelli", "Beta", "BMW Motorrad", "Brixton", "Can-Am", "CFMoto", "Cagiva", "Daelim",
        "Ducati", "Fantic", "GasGas", "Harley-Davidson", "Hyosung", "Indian", "Kawasaki", "Keeway", "Kymco",
        "KSR Moto", "KTM", "Kreidler", "Lambretta", "Malaguti", "Mash", "Moto Guzzi", "Motron", "MV Agusta",
        "Niu", "Peugeot Motocycles", "Piaggio", "Polaris", "Royal Enfield", "Rieju", "Simson", "Sherco",
        "SWM", "Sym", "Triumph", "TGB", "Tomos", "Vespa", "Voge", "Zero Motorcycles", "Zündapp", "MZ",
        "Horex", "Hercules", "Puch", "Jawa", "Super Soco", "Silence", "Horwin", "Askoll", "Govecs", "Unu",
        "Zontes", "Sachs", "Arctic Cat", "Segway Powersports", "Access Motor", "Linhai"
    }},
    {"g.twowheel,vt.lawn_tractor", "bike", {"Husqvarna"}},
    {"g.twowheel,vt.generator,vt.boat", "bike", {"Yamaha"}},
    {"vt.escooter", "bike", {
        "Segway-Ninebot", "Xiaomi", "Soflow", "Egret", "Metz", "Trittbrett", "Walberg", "Kaabo", "Dualtron",
        "Navee", "Hama", "Blaupunkt", "Joyor", "Cecotec", "Vmax"
    }},
    {"vt.pedelec_s", "bike", {
        "Stromer", "Riese & Müller", "Haibike", "Cube", "Kalkhoff", "Flyer", "Specialized", "Trek", "Giant"
    }},
    {"vt.motorhome,vt.caravan", "car", {
        "Hymer", "Knaus", "Dethleffs", "Bürstner", "Weinsberg", "Hobby", "LMC", "Eura Mobil", "Adria",
        "Sunlight", "Challenger", "Chausson", "Rapido", "Laika", "Benimar", "Mobilvetta", "Roller Team",
        "Carado", "Etrusco", "Westfalia", "Globecar", "Bavaria Camp", "Dreamer", "Karmann-Mobil", "Bimobil",
        "Ahorn", "Joint Camp", "Sun Living", "Pössl", "Carthago", "Niesmann+Bischoff", "Frankia", "Malibu",
        "Concorde"
    }},
    {"vt.caravan", "trailer", {
        "Tabbert", "Fendt Caravan", "Eriba", "Wilk", "Bailey", "Coachman", "Lunar", "Caravelair",
        "Sterckeman", "Swift", "TEC", "Kabe"
    }},
    {"g.agri,vt.combine", "tractor", {
        "Fendt", "Claas", "Deutz-Fahr", "Case IH", "New Holland", "Massey Ferguson", "Laverda"
    }},
    {"g.agri,vt.combine,vt.lawn_tractor", "tractor", {"John Deere"}},
    {"g.agri", "tractor", {
        "Valtra", "Steyr", "Same", "Lindner", "Zetor", "Landini", "McCormick", "Hürlimann",
        "Lamborghini Trattori", "Antonio Carraro", "Goldoni", "Iseki", "Mahindra", "Belarus (MTZ)",
        "Fortschritt", "Schlüter", "Hanomag", "Deutz", "Ponsse", "Pfanzelt", "Welte", "Tajfun", "Holmer",
        "Ropa", "Grimme"
    }},
    {"g.agri,vt.lawn_tractor,g.machine", "tractor", {"Kubota"}},
    {"g.agri,g.machine", "tractor", {"Yanmar", "JCB"}},
    {"vt.agri_implement,vt.agri_trailer,g.trailer", "tractor", {"Krone", "Fliegl"}},
    {"vt.agri_implement,vt.agri_trailer", "tractor", {
        "Lemken", "Horsch", "Pöttinger", "Amazone", "Kverneland", "Kuhn", "Rauch", "Väderstad", "Fella",
        "Maschio Gaspardo", "Strautmann", "Mengele", "Hardi", "Joskin", "Samson", "Bergmann", "Annaburger",
        "Dammann", "Vogel & Noot", "Lely", "Pronar", "Stoll"
    }},
    {"vt.lawn_tractor", "machine", {
        "Stiga", "MTD", "Cub Cadet", "Toro", "Viking", "Stihl", "AS-Motor", "Wolf-Garten", "Etesia",
        "Gutbrod", "Sabo"
    }},
    {"g.machine", "machine", {
        "Liebherr", "Caterpillar", "Komatsu", "Wacker Neuson", "Kramer", "Weidemann", "Merlo", "Bobcat",
        "Takeuchi", "Volvo Construction Equipment", "Hitachi", "Hyundai Construction Equipment", "Kobelco",
        "Terex", "Hamm", "Bomag", "Wirtgen", "Vögele", "Dynapac", "Ammann", "Putzmeister", "Schwing",
        "Mecalac", "Sennebogen", "Palfinger", "Hiab", "Atlas", "Case Construction Equipment",
        "New Holland Construction", "Genie", "JLG", "Haulotte", "Skyjack", "Snorkel", "Schäffer", "Avant",
        "Gehl", "Faresin", "Magni", "Dieci", "Paus"
    }},
    {"g.machine,vt.forklift", "machine", {"Manitou", "Doosan"}},
    {"g.machine,vt.generator", "machine", {"Atlas Copco"}},
    {"vt.forklift", "machine", {
        "Linde", "Jungheinrich", "Still", "Toyota Material Handling", "Hyster", "Yale", "Crown",
        "Nissan Forklift", "Clark", "Hangcha", "Baumann", "Hubtex", "Combilift", "BT", "Raymond",
        "Cat Lift Trucks", "Mitsubishi Logisnext", "Kalmar"
    }},
    {"vt.generator", "machine", {"Endress", "Geko", "Pramac", "Güde", "Eisemann", "Himoinsa"}},
    {"g.trailer", "trailer", {
        "Humbaur", "Böckmann", "Brenderup", "Stema", "Unsinn", "Pongratz", "Schmitz Cargobull", "Kögel",
        "Anssems", "Saris", "Neptun", "Ifor Williams", "Blomenröhr", "Eduard", "Hapert", "Hulco", "Variant",
        "Wm Meyer", "Schwarzmüller", "Kässbohrer", "Meusburger", "Müller-Mitteltal", "Faymonville",
        "Goldhofer", "Nooteboom", "Möslein", "Langendorf", "Kempf", "Feldbinder", "Spitzer", "Doll",
        "Ackermann", "Hilgers", "Cheval Liberté"
    }},
    {"vt.boat", "boat", {
        "Mercury", "Tohatsu", "Volvo Penta", "Bavaria Yachts", "Bayliner", "Jeanneau", "Bénéteau", "Sea Ray",
        "Linssen"
    }},
};
// clang-format on

bool IsAsciiLetterOrDigit(QChar c) {
    // Upper case fails this test on purpose: the caller lowers the text first, and an "A" that got
    // this far would count as a separator.
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

// Builds a key of a-z, 0-9 and single underscores, with no underscore at either end: "KGM
// (SsangYong)" becomes kgm_ssangyong. Different spellings can meet in one key, as "Güde" and
// "Guede" would, and a name without usable characters gives an empty key.
QString MakeKeyFromName(const QString& name) {
    // Composing first turns a "u" followed by a combining diaeresis into the single "ü" that the
    // replacements look for; lowering here spares them the capital forms.
    QString text = name.normalized(QString::NormalizationForm_C).toLower();
    // Must run before the decomposition below, which would reduce "Müller" to muller instead of
    // mueller. The ß has no decomposition and would end up as a separator.
    text.replace(QChar(u'ä'), QStringLiteral("ae"))
        .replace(QChar(u'ö'), QStringLiteral("oe"))
        .replace(QChar(u'ü'), QStringLiteral("ue"))
        .replace(QChar(u'ß'), QStringLiteral("ss"));
    // Decomposing splits an accented letter into its base letter and a combining mark, which is dropped.
    text = text.normalized(QString::NormalizationForm_D);
    // Left in place, the sign would count as a separator and "Lynk & Co" would become lynk_co
    // instead of lynk_and_co. No spaces are added, so "A&B" would give aandb.
    text.replace(QChar(u'&'), QStringLiteral("and"));
    QString key;
    // Remembers that a separator was passed; the underscore is written only once another key
    // character follows.
    bool pendingSeparator = false;
    for (const QChar c : text) {
        // Skipped before the separator test, or the mark after the "e" in "Citroën" would split
        // the key into citroe_n.
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (!IsAsciiLetterOrDigit(c)) {
            // A run of other characters sets the same flag again, so the space and bracket in "KGM
            // (" yield one underscore.
            pendingSeparator = true;
            continue;
        }
        // The empty check keeps a leading separator out of the key. A trailing one, like the
        // closing bracket of "KGM (SsangYong)", never reaches this line.
        if (pendingSeparator && !key.isEmpty())
            key += u'_';
        pendingSeparator = false;
        key += c;
    }
    return key;
}

// Adding a make needs only a new name in the right group; correcting a spelling there can change
// the key, for example from "Mercedes-Benz" (make.mercedes_benz) to "Mercedes" (make.mercedes).
void AddMakeItems(const TCatalogAdd& add) {
    TCatalogEmitter emitter(add, "make", TSortRule::AllZero);
    for (const TMakeGroup& group : kMakeGroups) {
        for (const char* name : group.names) {
            // The key holds ASCII only, so the Latin-1 conversion loses nothing. The named
            // variable keeps the bytes alive while Emit reads them through constData.
            const QByteArray key = "make." + MakeKeyFromName(QString::fromUtf8(name)).toLatin1();
            // A make has no translation, so its name fills both text fields.
            emitter.Emit({key.constData(), name, name, group.icon, group.appliesTo, ""});
        }
    }
}

} // namespace kx::catalogdata
