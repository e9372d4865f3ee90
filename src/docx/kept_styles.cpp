/*
 * Picks out of an original styles part the styles that the given parts name and a generated styles
 * part lacks, and returns them as markup that can stand in the generated one. Both style sheets
 * are scanned into records of byte offsets and views, so their text must stay in place until the
 * result is built. A plan is then drawn up from each named style along its basedOn chain, which
 * settles the ids before anything is written. Each planned style is copied from the original text
 * with a few edits spliced in, so what is not edited keeps its exact bytes.
 */
#include "docx/kept_styles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/ascii.h"
#include "docx/generated_text.h"
#include "docx/write_context.h"
#include "xml/attributes.h"
#include "xml/xml_reader.h"

namespace quorvel {

namespace {

// Longest basedOn chain followed, as the reader follows it.
constexpr size_t kMaxChain = 17;

// One attribute as it stands in the markup. Both views point into the scanned text, and the value
// keeps its entities, so it can be written back between the same quotes without escaping.
struct RawAttribute {
    std::string_view name;
    std::string_view value;  // as written, between the quotes
    char quote = '"';
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The attributes of a start tag as written; none when the text does not parse.
std::optional<std::vector<RawAttribute>> raw_attributes(std::string_view text) {
    std::vector<RawAttribute> out;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && is_space(text[i])) ++i;
        if (i >= text.size()) return out;
        const size_t name_start = i;
        while (i < text.size() && !is_space(text[i]) && text[i] != '=') ++i;
        const std::string_view name = text.substr(name_start, i - name_start);
        while (i < text.size() && is_space(text[i])) ++i;
        if (name.empty() || i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        while (i < text.size() && is_space(text[i])) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
        const char quote = text[i++];
        const size_t close = text.find(quote, i);
        if (close == std::string_view::npos) return std::nullopt;
        out.push_back(RawAttribute{name, text.substr(i, close - i), quote});
        i = close + 1;
    }
}

std::string_view prefix_of(std::string_view qualified) {
    const size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

// The prefix an attribute declares a namespace for ("" for the default namespace), or none.
std::optional<std::string_view> declared_prefix(std::string_view attribute) {
    if (attribute == "xmlns") return std::string_view();
    if (attribute.starts_with("xmlns:")) return attribute.substr(6);
    return std::nullopt;
}

// A start tag as written and where its element ends.
struct Tag {
    // Offsets count from the start of the text given to the reader, so they only mean something
    // against that same view.
    size_t begin = 0;        // '<'
    size_t tag_end = 0;      // just after '>'
    size_t element_end = 0;  // just after the end tag (the tag's own end when self-closing)
    std::string_view qname;
    std::string_view attributes;
    bool self_closing = false;
};

struct StyleElement {
    std::string id;
    bool paragraph = true;  // w:type absent or "paragraph"
    std::string name_lower;
    std::optional<std::string> based_on;
    std::optional<std::string> next;
    Tag tag;
    std::optional<Tag> name_tag, aliases_tag, based_on_tag, next_tag;
    std::vector<Tag> link_tags;
    std::set<std::string_view> prefixes;  // used by names inside the element
};

struct StylesPart {
    std::unordered_map<std::string_view, std::string_view> namespaces;  // prefix -> URI as written
    std::vector<std::string_view> ignorable;                           // prefixes the root lets be ignored
    std::string_view mce_prefix;
    std::map<std::string, StyleElement> styles;  // by id; a later one replaces an earlier one
    std::vector<std::string> order;              // ids as met
    std::string_view default_run, default_para;  // inner text of the defaults
    std::set<std::string_view> default_prefixes;
};

void add_prefixes(std::set<std::string_view>& into, std::string_view qname, std::string_view attributes) {
    // Unprefixed names count as the empty prefix, so a default namespace gets carried along too.
    // Declarations are not uses and stay out.
    into.insert(prefix_of(qname));
    if (auto attrs = raw_attributes(attributes))
        for (const RawAttribute& a : *attrs)
            if (!declared_prefix(a.name)) into.insert(prefix_of(a.name));
}

std::optional<StylesPart> read_styles_part(std::string_view text) {
    StylesPart part;
    XmlReader reader(text);
    // Local names of the open elements; while a start event is handled, the size is the depth of
    // the new element, with the root at 0.
    std::vector<std::string_view> stack;
    std::optional<StyleElement> style;
    // Points into *style, which stays put until its own end tag. The pointer is cleared when the
    // child closes, before another link can make link_tags grow.
    Tag* open_child = nullptr;
    size_t defaults_begin = 0;
    bool in_defaults = false;  // inside the rPr or pPr of the document defaults
    for (;;) {
        XmlEvent ev = xml_next(reader);
        if (ev.kind == XmlEvent::Eof) break;
        if (ev.kind == XmlEvent::Error) return std::nullopt;
        if (ev.kind == XmlEvent::Start) {
            const std::string_view local = local_name(ev.name);
            // The element end starts out as the tag's end, which is already right for a
            // self-closing tag; a pending end event is what marks one.
            Tag tag{ev.tag_start, reader.position, reader.position, ev.name, ev.attributes,
                    reader.pending_end.has_value()};
            if (stack.empty()) {
                auto attrs = raw_attributes(ev.attributes);
                if (!attrs) return std::nullopt;
                for (const RawAttribute& a : *attrs) {
                    if (auto p = declared_prefix(a.name)) {
                        part.namespaces.emplace(*p, a.value);
                    } else if (local_name(a.name) == "Ignorable") {
                        part.mce_prefix = prefix_of(a.name);
                        // Splits the list at white space: "w14 wp14" gives two prefixes.
                        for (size_t i = 0; i < a.value.size();) {
                            while (i < a.value.size() && is_space(a.value[i])) ++i;
                            const size_t start = i;
                            while (i < a.value.size() && !is_space(a.value[i])) ++i;
                            if (i > start) part.ignorable.push_back(a.value.substr(start, i - start));
                        }
                    }
                }
            } else if (stack.size() == 1 && local == "style") {
                style.emplace();
                auto id = xml_attr(ev.attributes, "styleId");
                style->id = id ? id->str() : std::string();
                auto type = xml_attr(ev.attributes, "type");
                style->paragraph = !type || type->view() == "paragraph";
                style->tag = tag;
            } else if (style && stack.size() == 2) {
                // Only direct children of the style are looked at here; a name element deeper down
                // belongs to something else.
                auto val = xml_attr(ev.attributes, "val");
                std::optional<std::string> value = val ? std::optional<std::string>(val->str()) : std::nullopt;
                if (local == "name") {
                    style->name_lower = ascii_lower(value.value_or(std::string()));
                    open_child = &style->name_tag.emplace(tag);
                } else if (local == "aliases") {
                    open_child = &style->aliases_tag.emplace(tag);
                } else if (local == "basedOn") {
                    style->based_on = value;
                    open_child = &style->based_on_tag.emplace(tag);
                } else if (local == "next") {
                    style->next = value;
                    open_child = &style->next_tag.emplace(tag);
                } else if (local == "link") {
                    open_child = &style->link_tags.emplace_back(tag);
                }
                if (tag.self_closing) open_child = nullptr;
            } else if (stack.size() == 3 && stack[1] == "docDefaults" &&
                       ((stack[2] == "rPrDefault" && local == "rPr") || (stack[2] == "pPrDefault" && local == "pPr"))) {
                defaults_begin = reader.position;
                in_defaults = !tag.self_closing;
            }
            // Runs for the style's own tag and for its descendants, because the copied text has to
            // find the prefixes it uses declared.
            if (style) add_prefixes(style->prefixes, ev.name, ev.attributes);
            if (in_defaults) add_prefixes(part.default_prefixes, ev.name, ev.attributes);
            stack.push_back(local);
            continue;
        }
        if (ev.kind != XmlEvent::End || stack.empty()) continue;
        // After the pop the stack size is the depth of the element that just closed: 1 for a
        // style, 2 for its child.
        const std::string_view popped = stack.back();
        stack.pop_back();
        if (style && stack.size() == 2 && open_child) {
            open_child->element_end = reader.position;
            open_child = nullptr;
        } else if (style && stack.size() == 1 && popped == "style") {
            style->tag.element_end = reader.position;
            // The id is copied first because the record it lives in is moved into the map.
            std::string id = style->id;
            if (!part.styles.contains(id)) part.order.push_back(id);
            part.styles.insert_or_assign(std::move(id), std::move(*style));
            style.reset();
        } else if (stack.size() == 3 && stack[1] == "docDefaults" && (popped == "rPr" || popped == "pPr")) {
            // Runs from behind the start tag to the '<' of the end tag, so the wrapping rPr or pPr
            // is not part of it.
            const std::string_view inner =
                in_defaults ? text.substr(defaults_begin, ev.tag_start - defaults_begin) : std::string_view();
            (popped == "rPr" ? part.default_run : part.default_para) = inner;
            in_defaults = false;
        }
    }
    return part;
}

// Style ids the parts name, in the order met.
std::vector<std::string> named_styles(const std::vector<std::string_view>& parts) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (std::string_view text : parts) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        XmlReader reader(text);
        for (;;) {
            XmlEvent ev = xml_next(reader);
            // A part that breaks off with an error still contributes the ids met before it, and
            // the other parts are still read.
            if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
            if (ev.kind != XmlEvent::Start) continue;
            const std::string_view local = local_name(ev.name);
            if (local != "pStyle" && local != "rStyle" && local != "tblStyle") continue;
            auto val = xml_attr(ev.attributes, "val");
            if (val && seen.insert(val->str()).second) out.push_back(val->str());
        }
    }
    return out;
}

// The declarations that let markup using `prefixes` stand inside the generated part, which
// declares only the main namespace as w; none when a prefix the markup needs is bound to
// another namespace than the generated part's for w.
std::optional<std::string> namespace_declarations(const StylesPart& part, const std::set<std::string_view>& prefixes,
                                                  const std::vector<RawAttribute>& own) {
    // A declaration on the style's own tag is copied with the tag; adding it again would repeat an
    // attribute, which XML forbids.
    auto declares = [&](std::string_view prefix) {
        return std::any_of(own.begin(), own.end(), [&](const RawAttribute& a) { return declared_prefix(a.name) == prefix; });
    };
    std::string out;
    std::set<std::string_view> needed = prefixes;
    std::vector<std::string_view> ignorable;
    // Only prefixes used here are listed, because a prefix named in Ignorable must itself be
    // declared.
    for (std::string_view p : part.ignorable)
        if (prefixes.contains(p)) ignorable.push_back(p);
    const bool own_ignorable =
        std::any_of(own.begin(), own.end(), [](const RawAttribute& a) { return local_name(a.name) == "Ignorable"; });
    // The Ignorable attribute is itself prefixed, so its prefix has to be declared along with it.
    if (!ignorable.empty() && !own_ignorable) needed.insert(part.mce_prefix);
    for (std::string_view p : needed) {
        if (p == "xml" || p == "xmlns" || declares(p)) continue;
        const auto found = part.namespaces.find(p);
        if (found == part.namespaces.end()) continue;
        if (p == "w") {
            if (found->second == kMainNamespace) continue;
            return std::nullopt;
        }
        out += p.empty() ? " xmlns=\"" : " xmlns:";
        if (!p.empty()) {
            out += p;
            out += "=\"";
        }
        // The URI goes back as written in the source, entities included, so it is not escaped a
        // second time.
        out += found->second;
        out += '"';
    }
    if (!ignorable.empty() && !own_ignorable && !part.mce_prefix.empty()) {
        out += ' ';
        out += part.mce_prefix;
        out += ":Ignorable=\"";
        for (size_t i = 0; i < ignorable.size(); ++i) {
            if (i > 0) out += ' ';
            out += ignorable[i];
        }
        out += '"';
    }
    return out;
}

// A start tag written again: `declarations` after the name, the attribute of local name
// `replace` (if any) given `value`, an attribute of local name `drop` left out.
std::optional<std::string> rewrite_tag(const Tag& tag, std::string_view declarations, std::string_view replace,
                                       std::string_view value, std::string_view drop) {
    auto attrs = raw_attributes(tag.attributes);
    if (!attrs) return std::nullopt;
    std::string out = "<";
    out += tag.qname;
    out += declarations;
    for (const RawAttribute& a : *attrs) {
        // Namespace declarations pass through untouched: xmlns:val has the local name val, and
        // must not be taken for the attribute to replace.
        const bool declaration = declared_prefix(a.name).has_value();
        const std::string_view local = local_name(a.name);
        if (!declaration && !drop.empty() && local == drop) continue;
        out += ' ';
        out += a.name;
        out += '=';
        if (!declaration && !replace.empty() && local == replace) {
            out += '"';
            // The new value is plain text and needs escaping, unlike the copied ones below, which
            // are already in written form.
            append_escaped(out, value);
            out += '"';
        } else {
            out += a.quote;
            out += a.value;
            out += a.quote;
        }
    }
    out += tag.self_closing ? "/>" : ">";
    return out;
}

struct Planned {
    // Points into the original part's style map, which stays unchanged while the plan is in use.
    const StyleElement* style = nullptr;
    std::string id;  // under which it is written
};

// Replaces the bytes from begin up to, but not including, end by text. Equal offsets make an
// insertion, and an empty text a deletion.
struct Edit {
    size_t begin = 0, end = 0;
    std::string text;
};

}  // namespace

std::string styles_for_kept_parts(std::string_view styles_text, std::string_view generated_styles,
                                  const std::vector<std::string_view>& parts) {
    // Cut off before scanning, since the offsets recorded for this part are used later to slice
    // this same view.
    if (styles_text.starts_with("\xEF\xBB\xBF")) styles_text.remove_prefix(3);
    const std::vector<std::string> needed = named_styles(parts);
    if (needed.empty()) return {};
    const std::optional<StylesPart> original = read_styles_part(styles_text);
    const std::optional<StylesPart> generated = read_styles_part(generated_styles);
    // If either style sheet cannot be parsed nothing is added; without both, ids could not be
    // checked for clashes.
    if (!original || !generated) return {};

    std::set<std::string> generated_names;
    for (const auto& [id, s] : generated->styles) generated_names.insert(s.name_lower);
    // Ids of both parts, so that a fresh id collides neither with a generated style nor with an
    // original one still to be written.
    std::set<std::string> taken;
    for (const auto& [id, s] : original->styles) taken.insert(id);
    for (const auto& [id, s] : generated->styles) taken.insert(id);
    auto fresh_id = [&](const std::string& base) {
        // "Quote" becomes "QuoteKept"; if that is taken, "QuoteKept2" and so on. The result is
        // reserved at once.
        std::string id = base + "Kept";
        for (int n = 2; taken.contains(id); ++n) id = base + "Kept" + std::to_string(n);
        taken.insert(id);
        return id;
    };
    auto main_namespace = [&](const StyleElement& s) {
        const std::string_view prefix = prefix_of(s.tag.qname);
        if (prefix.empty()) return false;  // inserted elements need a prefix
        auto attrs = raw_attributes(s.tag.attributes);
        if (!attrs) return false;
        // A declaration on the style's own tag overrides the root's, so it is asked first.
        for (const RawAttribute& a : *attrs)
            if (declared_prefix(a.name) == prefix) return a.value == kMainNamespace;
        const auto found = original->namespaces.find(prefix);
        return found != original->namespaces.end() && found->second == kMainNamespace;
    };

    // The styles to write, each chain from the named style up to its last ancestor.
    std::vector<Planned> plan;
    // Also ends the walk below: a chain that reaches a style already planned stops there, which
    // covers shared ancestors and loops such as A based on B based on A.
    std::unordered_map<std::string, std::string> written;  // original id -> id written under
    for (const std::string& name : needed) {
        if (generated->styles.contains(name)) continue;  // the generated style stands in
        std::optional<std::string> id = name;
        for (size_t steps = 0; id && !written.contains(*id) && steps < kMaxChain; ++steps) {
            const auto found = original->styles.find(*id);
            if (found == original->styles.end() || !main_namespace(found->second)) break;
            const StyleElement& s = found->second;
            // An ancestor can share its id with a generated style that is defined differently. It
            // is then written under a fresh id: a chain of "Note" and "Normal", with "Normal" also
            // generated, gives "Note" and "NormalKept".
            const std::string as = generated->styles.contains(*id) ? fresh_id(*id) : *id;
            written.emplace(*id, as);
            plan.push_back(Planned{&s, as});
            id = s.based_on;
        }
    }
    if (plan.empty()) return {};

    // The original defaults, unless they are the generated part's own (a file saved here).
    const bool copy_defaults = (!original->default_run.empty() || !original->default_para.empty()) &&
                               (original->default_run != generated->default_run ||
                                original->default_para != generated->default_para);
    std::optional<std::string> defaults_text;  // until written, after the first style based on it
    std::string defaults_id;
    // The original defaults are turned into a paragraph style on which kept chains can end, since
    // the generated part has defaults of its own that differ. If their prefixes cannot be
    // declared, no such style is made.
    if (copy_defaults) {
        if (auto declarations = namespace_declarations(*original, original->default_prefixes, {})) {
            defaults_id = fresh_id("DocDefaults");
            std::string text = "<w:style";
            text += *declarations;
            text += R"( w:type="paragraph" w:customStyle="1" w:styleId=")";
            append_escaped(text, defaults_id);
            text += R"("><w:name w:val=")";
            append_escaped(text, defaults_id);
            text += R"("/>)";
            if (!original->default_para.empty()) {
                text += "<w:pPr>";
                text += original->default_para;
                text += "</w:pPr>";
            }
            if (!original->default_run.empty()) {
                text += "<w:rPr>";
                text += original->default_run;
                text += "</w:rPr>";
            }
            text += "</w:style>";
            defaults_text = std::move(text);
        }
    }

    // Fixed before the loop, because defaults_text is emptied once written while later styles
    // still base themselves on that style.
    const bool have_defaults = defaults_text.has_value();
    std::string out;
    for (const Planned& p : plan) {
        const StyleElement& s = *p.style;
        auto own = raw_attributes(s.tag.attributes);
        // A style that cannot be rewritten is left out alone; the rest of the plan goes on.
        if (!own) continue;
        const std::optional<std::string> declarations = namespace_declarations(*original, s.prefixes, *own);
        if (!declarations) continue;
        const std::string_view prefix = prefix_of(s.tag.qname);
        std::vector<Edit> edits;
        auto edit_tag = [&](const Tag& tag, std::string_view decl, std::string_view replace, std::string_view value,
                            std::string_view drop) {
            auto text = rewrite_tag(tag, decl, replace, value, drop);
            if (!text) return false;
            edits.push_back(Edit{tag.begin, tag.tag_end, std::move(*text)});
            return true;
        };
        // The default flag is dropped so that a kept style does not compete with the generated
        // part's default of its type.
        if (!edit_tag(s.tag, *declarations, p.id != s.id ? "styleId" : "", p.id, "default")) continue;
        // The visible name is replaced by the id when the style was renamed or when a generated
        // style has the same name, since two styles of one name would clash.
        bool ok = true;
        if (s.name_tag && (p.id != s.id || generated_names.contains(s.name_lower)))
            ok = edit_tag(*s.name_tag, "", "val", p.id, "");
        bool based_on_defaults = false;
        if (s.based_on) {
            // Bases follow a rename: with "Normal" written as "NormalKept", basedOn is pointed at
            // the latter. A base kept under its own id needs no edit.
            const auto target = written.find(*s.based_on);
            if (ok && s.based_on_tag && target != written.end() && target->second != *s.based_on) {
                ok = edit_tag(*s.based_on_tag, "", "val", target->second, "");
            } else if (ok && s.based_on_tag && s.paragraph && have_defaults && !original->styles.contains(*s.based_on)) {
                // A base the original lacks was no base: the chain ends at the defaults.
                ok = edit_tag(*s.based_on_tag, "", "val", defaults_id, "");
                based_on_defaults = true;
            }
        } else if (s.paragraph && have_defaults && !s.tag.self_closing) {
            // basedOn follows name and aliases.
            size_t at = s.tag.tag_end;
            // Measured to the end of the whole element, so that the insertion cannot land inside a
            // name that has a separate end tag.
            if (s.name_tag) at = std::max(at, s.name_tag->element_end);
            if (s.aliases_tag) at = std::max(at, s.aliases_tag->element_end);
            std::string text = "<";
            // The style's own prefix is used, not a fixed w, as main_namespace found it bound to
            // the main namespace.
            text += prefix;
            text += ":basedOn ";
            text += prefix;
            text += R"(:val=")";
            append_escaped(text, defaults_id);
            text += R"("/>)";
            edits.push_back(Edit{at, at, std::move(text)});
            based_on_defaults = true;
        }
        if (!ok) continue;
        // The linked style is not looked for in the plan, so the reference is taken out whole, up
        // to and including any end tag.
        for (const Tag& link : s.link_tags) edits.push_back(Edit{link.begin, link.element_end, {}});
        // next stays if its id is known to the generated part or the plan. A renamed target needs
        // no edit, because a rename happens only when a generated style holds the original id.
        if (s.next && s.next_tag && !generated->styles.contains(*s.next) && !written.contains(*s.next))
            edits.push_back(Edit{s.next_tag->begin, s.next_tag->element_end, {}});
        // An insertion goes before a change that starts at the same place.
        std::sort(edits.begin(), edits.end(),
                  [](const Edit& a, const Edit& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
        // Copies the untouched text between edits; at is the first byte of the original not yet
        // dealt with.
        size_t at = s.tag.begin;
        for (const Edit& e : edits) {
            if (e.begin < at) continue;  // overlapping: keep the first
            out += styles_text.substr(at, e.begin - at);
            out += e.text;
            at = e.end;
        }
        out += styles_text.substr(at, s.tag.element_end - at);
        // Reached only by styles that were written, so the defaults style goes out right after the
        // first one based on it, and just once.
        if (based_on_defaults && defaults_text) {
            out += *defaults_text;
            defaults_text.reset();
        }
    }
    return out;
}

}  // namespace quorvel
