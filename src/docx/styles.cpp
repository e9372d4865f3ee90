/*
 * Turns the XML of a package's styles, numbering, theme and comments parts into plain structs,
 * with one forward pass over each. The readers share walk_part, which keeps a stack of open
 * element names; their callbacks decide from an element's name and ancestors what to store. No
 * failure is reported: a damaged part yields what was read before the error. Element names are
 * compared without their namespace prefix, whereas the settings flag comes from a search of the
 * raw text. Comments take a second step, in which their position in the part becomes the internal
 * id that both maps use.
 */
#include "docx/styles.h"

#include "core/unicode.h"
#include "core/utf8.h"
#include "xml/attributes.h"
#include "xml/xml_reader.h"

namespace quorvel {

namespace {

// At most one mark is removed, so that the XML reader begins at the markup; unmarked text comes
// back as the same view.
std::string_view without_bom(std::string_view text) {
    if (text.size() >= 3 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// Local names of the open elements; an End pops whatever is innermost.
struct NameStack {
    // These are views, not copies, so the characters behind the names must last for the whole
    // walk.
    std::vector<std::string_view> names;
    // Asking for more ancestors than are open gives an empty name, which equals no element name,
    // so callers can test at(2) without checking the depth.
    std::string_view at(size_t up) const {  // 0 parent, 1 grandparent, ...
        return up < names.size() ? names[names.size() - 1 - up] : std::string_view();
    }
};

// A missing attribute and an empty one both give an empty string; code that must tell them apart
// calls xml_attr itself.
std::string attr_text(std::string_view attributes, std::string_view name) {
    auto v = xml_attr(attributes, name);
    return v ? v->str() : std::string();
}

// Case is mapped on code points rather than bytes, so a letter of several bytes is handled as one
// unit.
std::string lower_text(std::string_view utf8) { return code_points_to_utf8(full_lower(utf8_to_code_points(utf8))); }

// One forward pass over a part: on_start(name, attributes, stack) for each element with its
// ancestors on the stack, on_end(name) as each closes, on_text(text, stack) for character data.
// Stops at the end or at the first XML error, keeping what was read.
template <class OnStart, class OnEnd, class OnText>
void walk_part(std::string_view text, OnStart&& on_start, OnEnd&& on_end, OnText&& on_text) {
    XmlReader reader(without_bom(text));
    NameStack stack;
    for (;;) {
        XmlEvent ev = xml_next(reader);
        if (ev.kind == XmlEvent::Eof || ev.kind == XmlEvent::Error) break;
        if (ev.kind == XmlEvent::End) {
            // An end without an open element is ignored, which keeps back() and pop_back() off an
            // empty vector.
            if (stack.names.empty()) continue;
            const std::string_view popped = stack.names.back();
            stack.names.pop_back();
            on_end(popped);
            continue;
        }
        if (ev.kind == XmlEvent::Text) {
            on_text(ev.text.view(), stack);
            continue;
        }
        if (ev.kind != XmlEvent::Start) continue;
        const std::string_view name = local_name(ev.name);
        on_start(name, ev.attributes, stack);
        // Pushed only after on_start, so that at(0) is the parent there and not the element
        // itself. Each start pushes a name, so an empty element also needs an end event to leave
        // the stack.
        stack.names.push_back(name);
    }
}

void ignore_end(std::string_view) {}
void ignore_text(std::string_view, const NameStack&) {}

}  // namespace

// The style being read is held in `current` and enters the sheet only at its end, so a style cut
// short by an XML error is left out. Document defaults go straight into the sheet. Properties are
// matched by exact depth: an rPr or pPr inside some other child of the style, such as conditional
// table formatting, matches no branch and is skipped.
StyleSheet read_styles(std::string_view text) {
    StyleSheet sheet;
    struct Current {
        std::string id;
        StyleDef def;
    };
    std::optional<Current> current;
    walk_part(
        text,
        [&](std::string_view name, std::string_view a, const NameStack& stack) {
            const std::string_view parent = stack.at(0);
            const std::string_view grand = stack.at(1);
            if (name == "style") {
                std::string id = attr_text(a, "styleId");
                auto type = xml_attr(a, "type");
                auto def = xml_attr(a, "default");
                const bool is_default = def && (def->view() == "true" || def->view() == "on" || def->view() == "1");
                // A style without a type counts as a paragraph style. If several are marked as
                // default, the last one read wins.
                if (is_default && (!type || type->view() == "paragraph")) sheet.default_paragraph_style = id;
                if (is_default && type && type->view() == "table") sheet.default_table_style = id;
                // The id is moved away here, so the default checks above have to copy it first.
                current = Current{std::move(id), StyleDef{}};
            } else if (name == "name" && parent == "style" && current) {
                auto v = xml_attr(a, "val");
                current->def.name = v ? lower_text(v->view()) : std::string();
            } else if (name == "basedOn" && parent == "style" && current) {
                auto v = xml_attr(a, "val");
                current->def.based_on = v ? std::optional<std::string>(v->str()) : std::nullopt;
            } else if (parent == "rPr") {
                if (grand == "style" && current) {
                    read_rpr_child(current->def.run, name, a);
                } else if (grand == "rPrDefault") {
                    read_rpr_child(sheet.default_run, name, a);
                    if (name == "lang") {
                        auto text = [&](std::string_view key) {
                            auto v = xml_attr(a, key);
                            return v && !v->view().empty() ? std::optional<std::string>(v->str()) : std::nullopt;
                        };
                        DocumentLanguage language{text("val"), text("eastAsia"), text("bidi")};
                        // A lang element that names no language clears what an earlier one stored,
                        // so default_language never holds an object with three empty fields.
                        if (language.val || language.east_asia || language.bidi) {
                            sheet.default_language = std::move(language);
                        } else {
                            sheet.default_language.reset();
                        }
                    }
                }
            } else if (parent == "pPr") {
                if (grand == "style" && current) {
                    read_ppr_child(current->def.para, name, a);
                } else if (grand == "pPrDefault") {
                    read_ppr_child(sheet.default_para, name, a);
                }
            } else if (parent == "numPr" && stack.at(2) == "style" && current) {
                // Children of numPr sit one level deeper than other paragraph properties: above
                // numId come numPr, pPr and then style, hence the test of at(2).
                read_ppr_child(current->def.para, name, a);
            } else if (parent == "tblBorders" && grand == "tblPr" && stack.at(2) == "style" && current) {
                current->def.table_borders.set(name, a);
            }
        },
        [&](std::string_view popped) {
            if (popped == "style" && current) {
                // A styleId that occurs twice keeps the later definition.
                sheet.styles.insert_or_assign(std::move(current->id), std::move(current->def));
                current.reset();
            }
        },
        ignore_text);
    return sheet;
}

// The three optionals remember the latest opening elements, and child elements are filed under
// them. An id attribute that gives no number empties its variable, and the children that need it
// are then skipped.
NumberingDefs read_numbering(std::string_view text) {
    NumberingDefs defs;
    std::optional<uint32_t> abstract_id;
    std::optional<uint8_t> level;
    std::optional<uint32_t> num_id;
    walk_part(
        text,
        [&](std::string_view name, std::string_view a, const NameStack& stack) {
            const std::string_view parent = stack.at(0);
            if (name == "abstractNum") {
                abstract_id = attr_u32(a, "abstractNumId");
            } else if (name == "lvl" && parent == "abstractNum") {
                level = attr_u8(a, "ilvl");
            } else if (name == "numFmt" && parent == "lvl") {
                if (abstract_id && level)
                    if (auto v = xml_attr(a, "val"))
                        defs.level_formats.insert_or_assign(NumberingDefs::level_key(*abstract_id, *level), v->str());
            } else if (name == "lvlText" && parent == "lvl") {
                if (abstract_id && level) {
                    auto v = xml_attr(a, "val");
                    // Level 2 of abstract list 3 has the key 3 * 256 + 2 = 770.
                    const uint64_t key = NumberingDefs::level_key(*abstract_id, *level);
                    if (!v || v->view().empty()) {
                        defs.empty_level_texts.insert(key);
                    } else {
                        // A later text for the same level takes the mark off again, so the last
                        // definition decides, as it does for level_formats.
                        defs.empty_level_texts.erase(key);
                    }
                }
            } else if (name == "num") {
                num_id = attr_u32(a, "numId");
            } else if (name == "abstractNumId" && parent == "num") {
                if (num_id)
                    if (auto v = attr_u32(a, "val")) defs.nums.insert_or_assign(*num_id, *v);
            }
        },
        ignore_end, ignore_text);
    return defs;
}

// The first usable latin face wins for each of the two slots. An empty typeface is turned away
// before the slots are looked at, so it does not block a later one.
ThemeFonts read_theme(std::string_view text) {
    ThemeFonts fonts;
    walk_part(
        text,
        [&](std::string_view name, std::string_view a, const NameStack& stack) {
            if (name != "latin") return;
            auto face = xml_attr(a, "typeface");
            if (!face || face->empty()) return;
            const std::string_view parent = stack.at(0);
            if (parent == "minorFont" && !fonts.minor) fonts.minor = face->str();
            if (parent == "majorFont" && !fonts.major) fonts.major = face->str();
        },
        ignore_end, ignore_text);
    return fonts;
}

std::vector<RawComment> read_comments(std::string_view text) {
    std::vector<RawComment> comments;
    size_t open_comments = 0;  // "comment" elements on the stack
    walk_part(
        text,
        [&](std::string_view name, std::string_view a, const NameStack&) {
            if (name != "comment") return;
            comments.push_back(RawComment{attr_text(a, "id"), attr_text(a, "author"), attr_text(a, "initials"),
                                          attr_text(a, "date"), std::string()});
            ++open_comments;
        },
        [&](std::string_view popped) {
            if (popped == "comment") --open_comments;
            if (popped == "p" && !comments.empty()) comments.back().text.push_back('\n');
        },
        [&](std::string_view t, const NameStack& stack) {
            // Only characters directly inside a t element count, which keeps the white space
            // between elements out of the comment text.
            if (stack.at(0) == "t" && open_comments > 0 && !comments.empty()) comments.back().text.append(t);
        });
    for (auto& c : comments) {
        // Each closed paragraph added a line break, so "Hi" and "there" arrive as "Hi\nthere\n"
        // and leave as "Hi\nthere". Breaks between paragraphs stay.
        size_t end = c.text.size();
        while (size_t n = xml_white_space_before(c.text, end)) end -= n;
        c.text.resize(end);
    }
    return comments;
}

// The value is the index in `comments`, the same number comments_map uses as its key, so both must
// be given the same unchanged vector. When an id text repeats, the later comment takes it.
CommentIdMap comment_id_map(const std::vector<RawComment>& comments) {
    CommentIdMap map;
    for (size_t i = 0; i < comments.size(); ++i)
        map.insert_or_assign(comments[i].id, static_cast<uint16_t>(i));
    return map;
}

std::map<uint16_t, Comment> comments_map(const std::vector<RawComment>& comments) {
    std::map<uint16_t, Comment> map;
    for (size_t i = 0; i < comments.size(); ++i) {
        const RawComment& r = comments[i];
        map.insert_or_assign(static_cast<uint16_t>(i), Comment{r.author, r.initials, r.date, r.text});
    }
    return map;
}

bool settings_even_odd(std::string_view text) {
    return text.find("evenAndOddHeaders") != std::string_view::npos &&
           text.find("evenAndOddHeaders w:val=\"0\"") == std::string_view::npos;
}

}  // namespace quorvel
