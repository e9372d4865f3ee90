/*
 * Splits XML text into events, one for each xml_next call, choosing the construct by the
 * characters after '<'. Comments, processing instructions and declarations are skipped within the
 * loop. A self-closing tag gives a Start and leaves its End in the reader for the next call, so
 * both spellings of an empty element look alike to the caller. End tags are not matched against
 * start tags. Names and attributes are views into the source text, which must outlive the events.
 */
#include "xml/xml_reader.h"

#include <utility>

namespace quorvel {

namespace {

// Has no access to the reader, whose position therefore stays on the open construct; that is why
// the next call reports the same error again.
XmlEvent error_event(size_t at, const char* message) {
    XmlEvent ev;
    ev.kind = XmlEvent::Error;
    ev.message = message;
    ev.tag_start = at;
    return ev;
}

// Finds the '>' ending a start tag whose content begins at from, outside quotes.
size_t find_tag_end(std::string_view text, size_t from) {
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            // Only the quote that opened a value closes it, so the '>' in a="it's > 1" does not
            // end the tag.
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return std::string_view::npos;
}

}  // namespace

XmlEvent xml_next(XmlReader& reader) {
    // Checked before the position, so the End follows its Start directly even when the tag was the
    // last thing in the text.
    if (reader.pending_end) {
        XmlEvent ev;
        ev.kind = XmlEvent::End;
        ev.name = *reader.pending_end;
        ev.tag_start = reader.pending_end_start;
        reader.pending_end.reset();
        return ev;
    }
    const std::string_view text = reader.text;
    for (;;) {
        const size_t pos = reader.position;
        if (pos >= text.size()) {
            XmlEvent ev;
            ev.kind = XmlEvent::Eof;
            ev.tag_start = text.size();
            return ev;
        }
        if (text[pos] != '<') {
            // A run stops at any '<', so "a<!-- x -->b" gives two Text events, "a" and "b";
            // callers wanting the whole text must join them.
            size_t lt = text.find('<', pos);
            if (lt == std::string_view::npos) lt = text.size();
            XmlEvent ev;
            ev.kind = XmlEvent::Text;
            ev.text = decode_xml_entities(text.substr(pos, lt - pos));
            ev.tag_start = pos;
            reader.position = lt;
            return ev;
        }
        const std::string_view rest = text.substr(pos);
        // This and the CDATA test must precede the general "<!" branch, which would stop at the
        // first '>' inside the content.
        if (rest.starts_with("<!--")) {
            // Searching from 4 keeps the opening dashes from serving as the closing ones: "<!-->"
            // is still open.
            const size_t close = rest.find("-->", 4);
            if (close == std::string_view::npos) return error_event(pos, "komentar tidak ditutup");
            reader.position = pos + close + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const size_t close = rest.find("]]>", 9);
            if (close == std::string_view::npos) return error_event(pos, "CDATA tidak ditutup");
            XmlEvent ev;
            ev.kind = XmlEvent::Text;
            // Bypasses the entity decoder, so "&amp;" in CDATA stays five characters. An empty
            // section still gives a Text event.
            ev.text = CowText(rest.substr(9, close - 9));
            ev.tag_start = pos;
            reader.position = pos + close + 3;
            return ev;
        }
        if (rest.size() == 1) return error_event(pos, "tag tidak ditutup");
        if (rest.starts_with("<?")) {
            const size_t close = rest.find("?>", 2);
            if (close == std::string_view::npos) return error_event(pos, "instruksi tidak ditutup");
            reader.position = pos + close + 2;
            continue;
        }
        if (rest.starts_with("<!")) {
            const size_t close = rest.find('>', 1);
            if (close == std::string_view::npos) return error_event(pos, "deklarasi tidak ditutup");
            reader.position = pos + close + 1;
            continue;
        }
        if (rest.starts_with("</")) {
            const size_t close = rest.find('>', 2);
            if (close == std::string_view::npos) return error_event(pos, "tag penutup tidak ditutup");
            XmlEvent ev;
            ev.kind = XmlEvent::End;
            // Trimmed so that "</w:p >" gives the same name as "</w:p>".
            ev.name = trim_xml_white_space(rest.substr(2, close - 2));
            ev.tag_start = pos;
            reader.position = pos + close + 1;
            return ev;
        }
        const size_t close = find_tag_end(text, pos + 1);
        if (close == std::string_view::npos) return error_event(pos, "tag tidak ditutup");
        std::string_view content = text.substr(pos + 1, close - pos - 1);
        // A '/' at the end of a quoted value does not count, since the closing quote follows it in
        // the content.
        const bool self_closing = content.ends_with('/');
        if (self_closing) content.remove_suffix(1);
        size_t name_end = 0;
        while (name_end < content.size() && !xml_white_space_at(content, name_end)) ++name_end;
        XmlEvent ev;
        ev.kind = XmlEvent::Start;
        ev.name = content.substr(0, name_end);
        // Keeps the white space after the name; xml_attr skips it.
        ev.attributes = content.substr(name_end);
        ev.tag_start = pos;
        reader.position = close + 1;
        if (self_closing) {
            reader.pending_end = ev.name;
            reader.pending_end_start = pos;
        }
        return ev;
    }
}

}  // namespace quorvel
