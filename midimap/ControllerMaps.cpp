// Front-panel job lookup and controller-map files: finding them below "Controllers", checking
// them as the untrusted input they are, matching them against the product and loading them
// into the controller layer.
#include "midimap/MidiMap.h"

#include "engine/ProductFolder.h"
#include "engine/SafeFiles.h"
#include "engine/UpperCase.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace vorn
{

namespace
{

// Doubles as a marker: loadControllerMapFile() tests for this prefix to tell a content problem,
// shown as it is, from a file problem, which gets the file's name in front.
const juce::String kNotAMap { "NOT A VORN MAP" };

// An object of names and values; the framework also calls a list an object.
bool isMembers (const juce::var& v)
{
    return ! v.isArray() && v.getDynamicObject() != nullptr;
}

bool isNumber (const juce::var& v)
{
    // A JSON true or false is a type of its own here and does not pass as a number.
    return v.isInt() || v.isInt64() || v.isDouble();
}

// A JSON number as a whole number (cut toward zero, as an integer conversion does), or nothing
// when it is not a number, not finite or beyond a 32-bit integer.
std::optional<int> wholeNumber (const juce::var& v)
{
    if (! isNumber (v))
        return {};
    const double x = v;
    // The range is tested on the double, before the cast, because casting a value an int cannot
    // hold is undefined. 64.9 passes and gives 64; 2147483647.5 is refused although its whole part
    // would fit.
    if (! std::isfinite (x) || x < -2147483648.0 || x > 2147483647.0)
        return {};
    return (int) x;
}

// The framework's JSON reader is lenient with numbers: it adds the digits of a whole number into
// a 64-bit integer without looking, so a long one wraps round into a small, plausible number, and
// after a minus it takes any character as a digit ("-/" reads as 1). So every number of the text
// is checked against JSON's own form before the text is parsed: an empty text when all are fine,
// else why not. A number with a fraction or an exponent is read as a double and may be long.
juce::String numberProblem (const juce::String& text)
{
    auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
    // What may follow a finished number: the end of the text, a comma, a closing bracket or white
    // space. "12abc" therefore fails at the "a".
    auto ends = [] (juce::juce_wchar c) {
        return c == 0 || c == ',' || c == '}' || c == ']' || juce::CharacterFunctions::isWhitespace (c);
    };

    // Each turn moves p forward by at least one character or returns, so the loop ends for any
    // text.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = *p;
        // Digits inside a string are no numbers, so strings are stepped over whole, with either
        // quote mark. In "a\"7" the escaped quote does not end the string and the 7 is never
        // looked at.
        if (c == '"' || c == '\'')
        {
            // A string, as the reader takes it: a backslash keeps the next character in it.
            for (++p; ! p.isEmpty() && *p != c; ++p)
                if (*p == '\\' && ! (p + 1).isEmpty())
                    ++p;
            // An unclosed string leaves p at the end of the text; that error is left for the
            // parser to report.
            if (! p.isEmpty())
                ++p;
            continue;
        }
        if (c != '-' && ! isDigit (c))
        {
            ++p;
            continue;
        }

        if (*p == '-')
            ++p;
        int digits = 0;
        bool whole = true;
        // A leading zero stands alone, as JSON demands: "0.5" goes on at the point, while "007"
        // stops after its first zero and fails the test for what may follow.
        if (*p == '0')
        {
            ++p;
            digits = 1;
        }
        else
            for (; isDigit (*p); ++p)
                ++digits;
        // Only a minus without a digit behind it gets here with none counted, since the scan
        // starts at a digit or a minus.
        if (digits == 0)
            return "A BROKEN NUMBER";
        if (*p == '.')
        {
            whole = false;
            ++p;
            // JSON wants a digit after the point, so "1." is refused; the exponent below has the
            // same rule, which refuses "1e" and "1e+".
            if (! isDigit (*p))
                return "A BROKEN NUMBER";
            while (isDigit (*p))
                ++p;
        }
        if (*p == 'e' || *p == 'E')
        {
            whole = false;
            ++p;
            if (*p == '+' || *p == '-')
                ++p;
            if (! isDigit (*p))
                return "A BROKEN NUMBER";
            while (isDigit (*p))
                ++p;
        }
        if (! ends (*p))
            return "A BROKEN NUMBER";
        // Eighteen digits always fit a 64-bit integer, whose largest value, 9223372036854775807,
        // has nineteen. Some nineteen-digit numbers would fit too, but the plain count needs no
        // arithmetic that could overflow.
        if (whole && digits > 18)
            return "A NUMBER TOO LONG";
    }
    return {};
}

juce::String quoted (const char* key) { return juce::String ("\"") + key + "\""; }

// Checks one present key of an object: the right type, and for whole numbers a 32-bit range.
enum class Kind { text, whole, number, flag, object, list };

// Returns an empty text when the key is fine. An absent key is fine as well, and so is an `object`
// that is no object, so callers check for required keys and for the object itself. A key present
// with the value null fails every kind.
juce::String checkKey (const juce::var& object, const char* key, Kind kind, const juce::String& where)
{
    const auto* dynamic = object.getDynamicObject();
    if (dynamic == nullptr || ! dynamic->hasProperty (key))
        return {};
    const auto& v = dynamic->getProperty (key);
    bool fine = false;
    switch (kind)
    {
        case Kind::text:   fine = v.isString(); break;
        case Kind::whole:  fine = wholeNumber (v).has_value(); break;
        case Kind::number: fine = isNumber (v) && std::isfinite ((double) v); break;
        // Numbers pass as flags, so 0 and 1 work; the loader turns the value into a bool.
        case Kind::flag:   fine = v.isBool() || (isNumber (v) && std::isfinite ((double) v)); break;
        case Kind::object: fine = isMembers (v); break;
        case Kind::list:   fine = v.isArray(); break;
    }
    if (fine)
        return {};
    // Indexed by the value of Kind, so the two must keep the same order.
    static const char* const what[] { "TEXT", "A WHOLE NUMBER IN RANGE", "A NUMBER", "TRUE OR FALSE", "AN OBJECT", "A LIST" };
    return where + quoted (key) + " IS NOT " + what[(int) kind];
}

// The first problem of a list of checks.
juce::String firstOf (std::initializer_list<juce::String> problems)
{
    // All checks in the list have already run by now; the order of the list only decides which
    // problem is reported.
    for (const auto& p : problems)
        if (p.isNotEmpty())
            return p;
    return {};
}

} // namespace

// ---- jobs

int MidiMap::jobTarget (const juce::String& name) const
{
    // Only the asked name is trimmed and raised here: frontPanelJobs() delivers its names in that
    // form already, so " pad x " finds "PAD X". With equal names the first job wins, and -1 means
    // no such job.
    const auto key = tessiva::upperCase (name.trim());
    for (const auto& job : jobs)
        if (job.name == key)
            return job.target;
    return -1;
}

juce::File MidiMap::controllersFolder()
{
    return tessiva::controllersFolder();
}

// ---- matching

int MidiMap::matchesProduct (const juce::var& product) const
{
    // The result is a rank: 0 no match, 1 meant for every product, 2 names this product. A list
    // takes the best rank of its elements, so ["*", this product] gives 2 and an empty list gives
    // 0. Lists and objects inside the list are skipped, which keeps the recursion one level deep.
    if (const auto* list = product.getArray())
    {
        int best = 0;
        for (const auto& element : *list)
            if (! element.isArray() && ! isMembers (element))
                best = std::max (best, matchesProduct (element));
        return best;
    }
    if (isMembers (product))
        return 0;

    const auto text = tessiva::upperCase (product.toString().trim());
    if (text.isEmpty() || text == "*" || text == "ALL" || text == "VORN ALL")
        return 1;

    // A product may be named with or without the "VORN " prefix, whose length is the 5. For a
    // product name of "Vorn Abc" both "abc" and "VORN ABC" match; for a product name of "Abc" the
    // last comparison still accepts "vorn abc".
    const auto full = tessiva::upperCase (productName.trim());
    const auto shortName = full.startsWith ("VORN ") ? full.substring (5) : full;
    return (text == full || text == shortName || text == "VORN " + shortName) ? 2 : 0;
}

// Needs a version above 0 and at least one template for this product. Newer versions pass on
// purpose of the listing, which shows them; loadControllerMap() turns them down before it asks
// here.
bool MidiMap::fitsProduct (const juce::var& json) const
{
    if (! isMembers (json))
        return false;
    const auto version = wholeNumber (json.getProperty ("vornmap", 0));
    if (! version || *version <= 0)
        return false;
    const auto* templates = json.getProperty ("templates", {}).getArray();
    if (templates == nullptr || templates->isEmpty())
        return false;
    // Elements that are no objects are passed over, and a template without "product" counts as one
    // for every product.
    for (const auto& t : *templates)
        if (isMembers (t) && matchesProduct (t.getProperty ("product", "*")) > 0)
            return true;
    return false;
}

// Returns the first problem found, or an empty text. Only types are checked, not whether keys are
// present or values make sense: a "cc" of 200 passes here and is left out later by
// loadControllerMap(). Unknown keys are ignored.
juce::String MidiMap::checkControllerMap (const juce::var& json)
{
    if (! isMembers (json))
        return "NOT AN OBJECT";

    auto problem = firstOf ({ checkKey (json, "vornmap", Kind::whole, {}), checkKey (json, "name", Kind::text, {}),
                              checkKey (json, "controller", Kind::object, {}), checkKey (json, "templates", Kind::list, {}) });
    if (problem.isNotEmpty())
        return problem;

    // Without a "controller" key this is an empty value, which checkKey() lets pass, so a map with
    // no controls is not refused here.
    const auto controller = json.getProperty ("controller", {});
    problem = firstOf ({ checkKey (controller, "channel", Kind::whole, "CONTROLLER "),
                         checkKey (controller, "controls", Kind::list, "CONTROLLER ") });
    if (problem.isNotEmpty())
        return problem;

    if (const auto* controls = controller.getProperty ("controls", {}).getArray())
        for (int i = 0; i < controls->size(); ++i)
        {
            const auto& c = controls->getReference (i);
            // Messages count from 1: a text in "cc" of the third control reads CONTROL 3 "cc" IS
            // NOT A WHOLE NUMBER IN RANGE.
            const auto where = "CONTROL " + juce::String (i + 1) + " ";
            if (! isMembers (c))
                return "CONTROL " + juce::String (i + 1) + " IS NOT AN OBJECT";
            problem = firstOf ({ checkKey (c, "id", Kind::text, where), checkKey (c, "channel", Kind::whole, where),
                                 checkKey (c, "note", Kind::whole, where), checkKey (c, "nrpn", Kind::whole, where),
                                 checkKey (c, "cc", Kind::whole, where), checkKey (c, "mode", Kind::text, where) });
            if (problem.isNotEmpty())
                return problem;
        }

    if (const auto* templates = json.getProperty ("templates", {}).getArray())
        for (int i = 0; i < templates->size(); ++i)
        {
            const auto& t = templates->getReference (i);
            const auto where = "TEMPLATE " + juce::String (i + 1) + " ";
            if (! isMembers (t))
                return "TEMPLATE " + juce::String (i + 1) + " IS NOT AN OBJECT";

            // Tested by hand because checkKey() knows one type for a key and this one may have
            // two. An empty list passes, but matchesProduct() then gives 0, so such a template is
            // never used.
            const auto product = t.getProperty ("product", "*");
            bool productFine = product.isString();
            if (const auto* names = product.getArray())
                productFine = std::all_of (names->begin(), names->end(), [] (const juce::var& n) { return n.isString(); });
            if (! productFine)
                return where + quoted ("product") + " IS NOT TEXT OR A LIST OF TEXTS";

            problem = checkKey (t, "assign", Kind::list, where);
            if (problem.isNotEmpty())
                return problem;

            if (const auto* assign = t.getProperty ("assign", {}).getArray())
                for (int k = 0; k < assign->size(); ++k)
                {
                    const auto& a = assign->getReference (k);
                    const auto at = where + "ASSIGNMENT " + juce::String (k + 1) + " ";
                    if (! isMembers (a))
                        return where + "ASSIGNMENT " + juce::String (k + 1) + " IS NOT AN OBJECT";
                    // "action" may be anything: only a name names an action, a number counts as missing.
                    problem = firstOf ({ checkKey (a, "control", Kind::text, at), checkKey (a, "param", Kind::text, at),
                                         checkKey (a, "job", Kind::text, at), checkKey (a, "mode", Kind::text, at),
                                         checkKey (a, "min", Kind::number, at), checkKey (a, "max", Kind::number, at),
                                         checkKey (a, "invert", Kind::flag, at), checkKey (a, "pickup", Kind::flag, at) });
                    if (problem.isNotEmpty())
                        return problem;
                }
        }
    return {};
}

// ---- loading

MidiMap::LoadResult MidiMap::loadControllerMap (const juce::var& json, const juce::String& fileName)
{
    const auto product = tessiva::upperCase (productName);
    auto refuse = [] (const juce::String& message) {
        LoadResult r;
        r.message = message;
        return r;
    };

    if (! isMembers (json))
        return refuse (kNotAMap);
    // Comes before the version is read, because value_or (0) below would turn a wrong type into
    // the bare message without its reason.
    if (json.hasProperty ("vornmap") && ! wholeNumber (json["vornmap"]))
        return refuse (kNotAMap + ": " + quoted ("vornmap") + " IS NOT A WHOLE NUMBER IN RANGE");
    const int version = wholeNumber (json.getProperty ("vornmap", 0)).value_or (0);
    if (version <= 0)
        return refuse (kNotAMap);
    // Refused before the keys are checked: a newer version may use them differently, and a
    // complaint about one key would hide the real reason.
    if (version >= 2)
        return refuse ("MADE FOR A NEWER VORN: UPDATE THIS PRODUCT");
    if (const auto problem = checkControllerMap (json); problem.isNotEmpty())
        return refuse (kNotAMap + ": " + problem);
    // Passing this also guarantees that "templates" is a list with something in it, which the
    // passes below use without testing the pointer.
    if (! fitsProduct (json))
        return refuse ("NOTHING IN THIS MAP FOR " + product);

    // The controls by id; a later control with the same id replaces the earlier one.
    struct Control
    {
        Source source = cc;
        int channel = 1;
        int number = -1;
        Mode mode = absolute;
    };
    std::map<juce::String, Control> controls;
    const auto controller = json.getProperty ("controller", {});
    // Used by controls that give no channel of their own. Values outside 1 to 16 are pulled to the
    // nearer end: 0 becomes 1 and 99 becomes 16.
    const int defaultChannel = juce::jlimit (1, 16, wholeNumber (controller.getProperty ("channel", 1)).value_or (1));
    if (const auto* list = controller.getProperty ("controls", {}).getArray())
        for (const auto& c : *list)
        {
            Control control;
            // With several number keys in one control, "note" wins over "nrpn" and "nrpn" over
            // "cc". The channel 1 in these lines is only a filler, replaced right after.
            if (c.hasProperty ("note"))
                control = { note, 1, wholeNumber (c["note"]).value_or (-1), absolute };
            else if (c.hasProperty ("nrpn"))
                control = { nrpn, 1, wholeNumber (c["nrpn"]).value_or (-1), absolute };
            else
                control = { cc, 1, wholeNumber (c.getProperty ("cc", -1)).value_or (-1), absolute };
            control.channel = juce::jlimit (1, 16, wholeNumber (c.getProperty ("channel", defaultChannel)).value_or (defaultChannel));
            control.mode = parseMode (c.getProperty ("mode", "absolute").toString());

            const auto id = c.getProperty ("id", {}).toString();
            // NRPN numbers have 14 bits, 0 to 16383; notes and controllers have 7 bits, 0 to 127.
            // A control outside its range or without an id is not stored: an earlier one with the
            // same id stays, and an assignment that finds none counts as missing.
            const int limit = control.source == nrpn ? 16384 : 128;
            if (id.isNotEmpty() && control.number >= 0 && control.number < limit)
                controls[id] = control;
        }

    // Every refusal has returned by now, so a refused map leaves the current links and their name
    // as they were. The tree must be taken before the clear, or undo would get the emptied layer.
    undoTree = toTree();
    mapLayer.clear();

    int missing = 0;
    const auto* templates = json["templates"].getArray();
    // The passes are the ranks of matchesProduct(): templates for every product are written first,
    // those naming this product after them, whatever their order in the file. Rank 0 fits neither
    // pass.
    for (const int pass : { 1, 2 })
        for (const auto& t : *templates)
        {
            if (matchesProduct (t.getProperty ("product", "*")) != pass)
                continue;
            const auto* assign = t.getProperty ("assign", {}).getArray();
            if (assign == nullptr)
                continue;

            for (const auto& a : *assign)
            {
                int target = -1;
                // The first key present decides, "param" before "job" before "action". A "param"
                // with an unknown id does not fall back to a "job" beside it; the target stays -1.
                if (a.hasProperty ("param"))
                {
                    const auto id = a["param"].toString();
                    for (int i = 0; i < kNumTargets && target < 0; ++i)
                        if (auto* p = parameterOf (i); p != nullptr && p->paramID == id)
                            target = i;
                }
                else if (a.hasProperty ("job"))
                    target = jobTarget (a["job"].toString());
                else if (a.hasProperty ("action") && a["action"].isString())
                    target = jobTarget (a["action"].toString());

                const auto found = controls.find (a.getProperty ("control", {}).toString());
                // An assignment without a "control" looks up the empty id, which is never stored
                // above, so it counts as missing too.
                if (target < 0 || found == controls.end())
                {
                    ++missing;
                    continue;
                }

                const auto& control = found->second;
                Link link;
                link.channel = control.channel;
                link.number = control.number;
                link.target = target;
                link.source = control.source;
                // A mode given in the assignment overrides the one of the control, so one knob can
                // behave differently from template to template.
                link.mode = a.hasProperty ("mode") ? parseMode (a["mode"].toString()) : control.mode;
                // Both ends are limited to 0 to 1 separately and not put in order: a min of 0.8
                // with a max of 0.2 stays that way.
                link.min = juce::jlimit (0.0f, 1.0f, (float) (double) a.getProperty ("min", 0.0));
                link.max = juce::jlimit (0.0f, 1.0f, (float) (double) a.getProperty ("max", 1.0));
                link.invert = (bool) a.getProperty ("invert", false);
                link.pickup = (bool) a.getProperty ("pickup", false);
                link.fromMap = true;
                // Written as the file reader writes a link; no free NRPN slot drops it uncounted.
                readLink (linkTree (link), mapLayer, link.source);
            }
        }

    // Counted from the layer rather than from the assignments, so a link dropped for want of a
    // slot is not reported as loaded, and an entry written twice counts once.
    int links = mapLayer.nrpnInUse();
    for (int i = 0; i < kControls; ++i)
        links += (mapLayer.cc[(size_t) i].load() > 0 ? 1 : 0) + (mapLayer.note[(size_t) i].load() > 0 ? 1 : 0);

    // An empty name would load links the MIDI map file never keeps: the file's name stands in.
    auto name = json.getProperty ("name", {}).toString().trim();
    if (name.isEmpty())
        name = fileName.isNotEmpty() ? fileName : juce::String ("CONTROLLER MAP");

    LoadResult result;
    result.links = links;
    result.missing = missing;
    result.name = name;
    // A map can fit the product and still give no link, for instance when all its parameter ids
    // are unknown. The previous map's links are gone by then, so the name is emptied with them.
    if (links == 0)
    {
        mapName = {};
        mapLayer.clear();
        result.message = "NOTHING IN THIS MAP FOR " + product;
    }
    else
    {
        mapName = name;
        result.ok = true;
        result.message = tessiva::upperCase (name) + "  |  " + juce::String (links) + " CONTROLS";
        if (missing > 0)
            result.message << "  (" << missing << " NOT IN " << product << ")";
    }

    // Comes after the last change to the layer, including the clear just above. The outcome is
    // saved even when no link was made, and `written` reports that save apart from `ok`.
    countNrpnLinks();
    generation.fetch_add (1);
    result.written = saveDefault();
    return result;
}

namespace
{

// The parsed map of one file, or nothing with the reason in `problem`.
std::optional<juce::var> readMapFile (const juce::File& file, juce::String& problem)
{
    // A link whose target is gone does not count as existing, so links are let through here and
    // judged by the next test.
    if (! file.exists() && ! file.isSymbolicLink())
    {
        problem = "IS GONE";
        return {};
    }
    // Asked before anything is opened for reading, since reading a pipe or a device could wait
    // without end.
    if (! files::isRegularFile (file))
    {
        problem = "NOT A REGULAR FILE";
        return {};
    }
    // The same limit goes to the reader below as well, because the file may grow after this test.
    if (file.getSize() > MidiMap::kMaxMapBytes)
    {
        problem = "LARGER THAN 1 MB";
        return {};
    }
    const auto text = files::readText (file, MidiMap::kMaxMapBytes);
    if (! text)
    {
        problem = "COULD NOT BE READ AS UTF-8 TEXT";
        return {};
    }
    if (const auto bad = numberProblem (*text); bad.isNotEmpty())
    {
        problem = kNotAMap + ": " + bad;
        return {};
    }
    // Measured on the plain text before any parser runs: a recursive reader spends stack on every
    // level of nesting.
    if (files::jsonDepth (*text) > MidiMap::kMaxMapDepth)
    {
        problem = kNotAMap + ": NESTED TOO DEEPLY";
        return {};
    }
    if (auto json = files::parseJson (*text, MidiMap::kMaxMapDepth))
        return json;

    // The depth is known to be bounded here, so a second parse only fetches the parser's words.
    juce::var ignored;
    problem = kNotAMap + ": " + juce::JSON::parse (*text, ignored).getErrorMessage();
    return {};
}

} // namespace

MidiMap::LoadResult MidiMap::loadControllerMapFile (const juce::File& file)
{
    juce::String problem;
    const auto json = readMapFile (file, problem);
    if (! json)
    {
        LoadResult r;
        // File problems get the name in front, as in "keys.vornmap  |  IS GONE".
        r.message = problem.startsWith (kNotAMap) ? problem : file.getFileName() + "  |  " + problem;
        return r;
    }
    // The name without its extension stands in when the map gives none.
    return loadControllerMap (*json, file.getFileNameWithoutExtension());
}

bool MidiMap::unloadControllerMap()
{
    // Same order as in loading: the tree for undo first, then the clear, then the recount and the
    // save, whose result is returned.
    undoTree = toTree();
    mapLayer.clear();
    mapName = {};
    countNrpnLinks();
    return saveDefault();
}

// ---- the walk

MidiMap::MapListing MidiMap::listControllerMaps (const std::function<bool()>& keepGoing) const
{
    // Runs on the thread of Scan, so it gathers everything in locals and leaves the members for
    // the listing to the message thread. A missing folder gives an empty listing without a notice.
    MapListing listing;
    const auto folder = controllersFolder();
    if (! folder.isDirectory())
        return listing;

    struct Found
    {
        juce::File file;
        juce::String name;
    };
    std::vector<Found> found;
    int seen = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.vornmap", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        // Asked once per file. A stopped walk returns nothing at all, not the part found so far;
        // an empty keepGoing means the walk cannot be stopped.
        if (keepGoing && ! keepGoing())
            return {};
        // Counts each file met, also those refused or meant for another product, so the limit
        // bounds the reading and not just the length of the list. What was found before the limit
        // is still sorted and returned.
        if (++seen > kMaxMapFiles)
        {
            listing.notices.add ("CONTROLLER  |  MORE THAN " + juce::String (kMaxMapFiles) + " MAP FILES  |  THE REST ARE LEFT OUT");
            break;
        }

        const auto file = entry.getFile();
        auto say = [&] (const juce::String& why) { listing.notices.add ("CONTROLLER  |  " + file.getFileName() + "  |  " + why); };

        juce::String problem;
        const auto json = readMapFile (file, problem);
        if (! json)
        {
            say (problem);
            continue;
        }

        // Maps of a newer version are listed, so that picking one says so; their keys are theirs.
        const auto version = isMembers (*json) ? wholeNumber (json->getProperty ("vornmap", 0)) : std::optional<int>();
        if (! version || *version <= 0)
        {
            say (kNotAMap);
            continue;
        }
        if (*version == 1)
            if (const auto bad = checkControllerMap (*json); bad.isNotEmpty())
            {
                say (kNotAMap + ": " + bad);
                continue;
            }
        // A map for another product is nothing wrong, so it is left out without a notice.
        if (! fitsProduct (*json))
            continue;

        auto name = json->getProperty ("name", {}).toString().trim();
        found.push_back ({ file, name.isNotEmpty() ? name : file.getFileNameWithoutExtension() });
    }

    // Sorted by file name, not by the name shown, ignoring case and with numbers compared by
    // value: "Map 2" comes before "Map 10". Files of the same name in different folders keep the
    // order of the walk.
    std::stable_sort (found.begin(), found.end(), [] (const Found& a, const Found& b) {
        return a.file.getFileNameWithoutExtension().compareNatural (b.file.getFileNameWithoutExtension(), false) < 0;
    });
    // Both lists are filled together, so the same index means the same map in each.
    for (const auto& f : found)
    {
        listing.files.push_back (f.file);
        listing.names.add (f.name);
    }
    return listing;
}

// A walk on a thread of its own, handing its listing to the message thread.
class MidiMap::Scan : public juce::Thread
{
public:
    // The weak reference is made here, on the caller's thread; the worker only copies it. The cast
    // is needed because its type refers to a non-const MidiMap. Each walk gets a fresh id.
    Scan (const MidiMap& owner, std::function<void (const MapListing&)> whenDone)
        : juce::Thread ("Controller maps"), map (owner), weak (const_cast<MidiMap*> (&owner)),
          done (std::move (whenDone)), id (++lastId)
    {
    }

    // run() uses the owner by plain reference, so the thread has to end before the owner does. The
    // wait is at most 10 seconds; the walk notices the request at its next file.
    ~Scan() override { stopThread (10000); }

    void run() override
    {
        auto listing = map.listControllerMaps ([this] { return ! threadShouldExit(); });
        if (threadShouldExit())
            return;

        // By the time this runs, the Scan may be destroyed, so the lambda holds copies and never
        // touches `this`. The listing is dropped when the owner is gone, when no walk is pending
        // or when a newer walk has taken its place, which the id tells.
        juce::MessageManager::callAsync ([weak = weak, listing = std::move (listing), done = done, id = id] {
            auto* owner = weak.get();
            if (owner == nullptr || owner->scan == nullptr || owner->scan->id != id)
                return;
            owner->controllerMaps = listing.files;
            owner->controllerMapNames = listing.names;
            // Reset before `done` is called, so that the callback finds isScanning() false and may
            // start another walk.
            owner->scan.reset();
            if (done)
                done (listing);
        });
    }

    const MidiMap& map;
    const juce::WeakReference<MidiMap> weak;
    const std::function<void (const MapListing&)> done;
    const int id;

private:
    static inline std::atomic<int> lastId { 0 };
};

void MidiMap::scanControllerMaps (std::function<void (const MapListing&)> done)
{
    // Ends a walk still under way and waits for its thread, so the old and the new one do not
    // overlap. A listing the old walk has already posted fails the id test.
    scan.reset();
    scan = std::make_shared<Scan> (*this, std::move (done));
    // Started only once `scan` holds the new walk, because its listing is accepted by comparing
    // ids with `scan`.
    scan->startThread();
}

bool MidiMap::isScanning() const noexcept
{
    // Stays true until the listing has been taken over on the message thread, not just until the
    // walk itself ends.
    return scan != nullptr;
}

} // namespace vorn
