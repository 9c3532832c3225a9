/*
 * Turns the text of a request, either three query values or a JSON body, into typed values for the
 * atlas code. Both entry points hold an area to the same rules: mission 0 to 65535, planet -32768
 * to 32767 and one of two kind names. The helpers answer nullopt or a null pointer for a field
 * that is missing or of the wrong type, so the callers only test and refuse. Nothing here consults
 * the atlas, so an area or marker that passes may still not exist there.
 */
#include "serve/AtlasAsk.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "atlas/AtlasFormat.h"
#include "game/LocationKind.h"

namespace overseer {

namespace {

using Json = nlohmann::json;

// A whole number of at most `digits` decimal digits, with a minus only when
// allowed; nullopt for anything else.
std::optional<int> whole(std::string_view text, std::size_t digits, bool negative) {
    const bool minus = negative && !text.empty() && text.front() == '-';
    if (minus) text.remove_prefix(1);
    if (text.empty() || text.size() > digits) return std::nullopt;
    // The digit limit keeps this sum inside int: callers pass 5, so it reaches 99999 at most.
    // "-32768" loses its minus, builds 32768 and is negated on return.
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return minus ? -v : v;
}

std::optional<int> areaKind(std::string_view k) {
    if (k == areaKindName(Indoor)) return Indoor;
    if (k == areaKindName(Outdoor)) return Outdoor;
    return std::nullopt;
}

std::optional<int> integerField(const Json& body, const char* name, int low, int high) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    // The parser keeps non-negative integers as unsigned 64-bit values. Comparing at that width
    // before the cast refuses 4294967297 instead of narrowing it to 1.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(high)) return std::nullopt;
        return static_cast<int>(v);
    }
    const auto v = it->get<std::int64_t>();
    if (v < low || v > high) return std::nullopt;
    return static_cast<int>(v);
}

// The pointer refers into `body` and is good only while that document lives.
const std::string* stringField(const Json& body, const char* name) {
    const auto it = body.find(name);
    return it == body.end() || !it->is_string() ? nullptr : &it->get_ref<const std::string&>();
}

}  // namespace

std::optional<AreaKey> areaFromQuery(std::string_view m, std::string_view p, std::string_view k) {
    const auto mission = whole(m, 5, false);
    const auto planet = whole(p, 5, true);
    const auto kind = areaKind(k);
    // Five digits can still spell 65536 or 99999, so the 16-bit ranges need their own test.
    if (!mission || !planet || !kind || *mission > 65535 || *planet < -32768 || *planet > 32767) return std::nullopt;
    return AreaKey{*mission, *planet, *kind};
}

std::string markerAskFromJson(std::string_view text, AtlasAsk& ask) {
    // Parsed without exceptions: what is not JSON (or not UTF-8) is discarded.
    const Json body = Json::parse(text.begin(), text.end(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "the body is not a JSON object";
    const auto mission = integerField(body, "m", 0, 65535);
    const auto planet = integerField(body, "p", -32768, 32767);
    const std::string* kind = stringField(body, "k");
    const auto areaKindValue = kind ? areaKind(*kind) : std::nullopt;
    if (!mission || !planet || !areaKindValue) return "m, p and k name no area";
    // An ask refused above is left as it was; one refused below is already partly filled, so only
    // the returned text tells whether it is complete.
    ask = AtlasAsk{};
    ask.what = AtlasAsk::What::kMarker;
    ask.area = {*mission, *planet, *areaKindValue};
    const std::string* op = stringField(body, "op");
    MarkerEdit& edit = ask.edit;
    if (op && *op == "add") {
        edit.op = MarkerEdit::Op::kAdd;
    } else if (op && *op == "move") {
        edit.op = MarkerEdit::Op::kMove;
    } else if (op && *op == "delete") {
        edit.op = MarkerEdit::Op::kDelete;
    } else {
        return "op is add, move or delete";
    }
    if (edit.op != MarkerEdit::Op::kAdd) {
        const auto id = integerField(body, "id", 1, std::numeric_limits<int>::max());
        if (!id) return "id names no marker";
        edit.id = *id;
    }
    if (edit.op != MarkerEdit::Op::kDelete) {
        // Any whole number here; whether the cell lies on the map is the
        // atlas's to say.
        const auto x = integerField(body, "x", -1, 65535);
        const auto y = integerField(body, "y", -1, 65535);
        if (!x || !y) return "x and y name no cell";
        edit.x = *x;
        edit.y = *y;
    }
    if (edit.op == MarkerEdit::Op::kAdd) {
        const std::string* kindName = stringField(body, "kind");
        bool known = false;
        for (MarkerKind k :
             {MarkerKind::Note, MarkerKind::Danger, MarkerKind::Loot, MarkerKind::Exit, MarkerKind::Probe}) {
            // The accepted words follow markerKindName, but the message below spells them out by
            // hand and has to be kept in step.
            if (kindName && *kindName == markerKindName(k)) {
                edit.kind = k;
                known = true;
            }
        }
        if (!known) return "kind is note, danger, loot, exit or probe";
        // A missing text is accepted and leaves the edit's default, while a value of another type,
        // null included, is refused.
        if (const auto it = body.find("text"); it != body.end()) {
            if (!it->is_string()) return "text is not a string";
            edit.text = it->get<std::string>();
        }
    }
    return {};
}

}  // namespace overseer
