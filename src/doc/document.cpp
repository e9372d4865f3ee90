/*
 * Builds document contents and keeps their identity numbers current. Paragraph ids, document ids
 * and revisions come from one atomic counter, so a changed number tells caches and the modified
 * check that something changed. Copied contents share their paragraphs until paragraph_mut
 * separates the one about to be edited.
 */
#include "doc/document.h"

#include "core/ascii.h"
#include "core/language.h"

namespace quorvel {

std::string too_many_paragraphs_text() {
    return tr("the document has more than 1,000,000 paragraphs", "dokumen berisi lebih dari 1.000.000 paragraf");
}

namespace {
std::atomic<uint64_t> generation_counter{1};
}  // namespace

// The count starts at 1, so 0 is left for fields not yet numbered. Relaxed order is enough because
// only uniqueness matters.
uint64_t next_generation() { return generation_counter.fetch_add(1, std::memory_order_relaxed); }

std::optional<uint8_t> FontTable::find(std::string_view name) const {
    // The kMaxFonts bound keeps the index within uint8_t.
    for (size_t i = 0; i < names.size() && i < kMaxFonts; ++i)
        if (ascii_iequal(names[i], name)) return static_cast<uint8_t>(i);
    return std::nullopt;
}

const std::string& FontTable::name_of(uint8_t index) const {
    static const std::string calibri = "Calibri";
    return index < names.size() ? names[index] : calibri;
}

Paragraph default_paragraph() { return Paragraph{}; }

DocContent new_document() {
    DocContent c;
    auto p = std::make_shared<Paragraph>(default_paragraph());
    p->para_id = next_generation();
    c.paragraphs.push_back(std::move(p));
    // Becomes index 0, the font a default CharFormat names.
    c.fonts.names.push_back("Calibri");
    c.doc_id = next_generation();
    c.revision = next_generation();
    return c;
}

Doc make_doc(DocContent content) {
    Doc d;
    d.content = std::move(content);
    d.saved_revision = d.content.revision;
    return d;
}

Paragraph& paragraph_mut(DocContent& content, size_t index) {
    content.revision = next_generation();
    ParagraphRef& ref = content.paragraphs[index];
    // A paragraph also held elsewhere, such as by an undo entry, is copied first. Fetch the
    // reference anew after copying the content, or a write through it changes both copies.
    if (ref.use_count() != 1) ref = clone_paragraph(*ref);
    ref->para_id = next_generation();
    return *ref;
}

uint8_t intern_font(DocContent& content, std::string_view name) {
    if (auto found = content.fonts.find(name)) return *found;
    // A full table falls back to the first font.
    if (content.fonts.names.size() >= kMaxFonts) return 0;
    content.fonts.names.emplace_back(name);
    content.revision = next_generation();
    return static_cast<uint8_t>(content.fonts.names.size() - 1);
}

ParagraphRef clone_paragraph(const Paragraph& paragraph) { return std::make_shared<Paragraph>(paragraph); }

Comment clone_comment(const Comment& comment) { return comment; }

DocContent clone_doc_content(const DocContent& content) {
    // Paragraphs and objects are shared; maps and names are copied.
    return content;
}

Position clamp_position(const DocContent& content, Position p) {
    const uint64_t n = content.paragraphs.size();
    if (n == 0) return {};
    p.paragraph = std::min<uint64_t>(p.paragraph, n - 1);
    // An offset equal to the length is valid: the caret after the last character. With three
    // paragraphs, the last of length 5, {9, 7} becomes {2, 5}.
    p.offset = std::min<uint64_t>(p.offset, content.paragraphs[p.paragraph]->chars.size());
    return p;
}

void break_undo_coalescing(Doc& doc) {
    doc.last_undo_kind = UndoKind::None;
    doc.last_push_time = 0.0;
}

}  // namespace quorvel
