#include "docx/header_footer_reader.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "docx/body_reader.h"

namespace quorvel {

size_t header_footer_slot(std::string_view kind) {
    if (kind == "even") return 2;
    if (kind == "first") return 1;
    return 0;
}

std::shared_ptr<const HeaderFooters> read_header_footers(const HeaderFooterInputs& in) {
    std::array<std::shared_ptr<const DocContent>, 3> headers;
    std::array<std::shared_ptr<const DocContent>, 3> footers;
    const PartMap& parts = *in.main_part.parts;
    const CommentIdMap no_comments;
    std::unordered_map<std::string_view, const Relationship*> first_by_id;
    for (const Relationship& r : in.main_part.relationships) first_by_id.try_emplace(r.id, &r);
    // The last readable reference of each kind wins, so the references are taken from the end
    // and a filled slot needs no further reading; a part that failed once is not read again,
    // and a relationship that led to a failure is not even resolved again (its target may be
    // long). Each part is then read at most a few times, however many references a file repeats.
    std::unordered_set<std::string> failed;
    std::unordered_set<const Relationship*> failed_relationships;
    for (auto ref = in.refs.rbegin(); ref != in.refs.rend(); ++ref) {
        std::shared_ptr<const DocContent>& slot = (ref->footer ? footers : headers)[header_footer_slot(ref->kind)];
        if (slot) continue;
        const auto rel = first_by_id.find(ref->relationship_id);
        if (rel == first_by_id.end() || failed_relationships.contains(rel->second)) continue;
        std::string name = resolve_part_target(in.main_part.folder, rel->second->target);
        if (failed.contains(name)) {
            failed_relationships.insert(rel->second);
            continue;
        }
        const std::optional<std::string> text = read_part_text(parts, name);
        if (!text) {
            failed.insert(std::move(name));
            failed_relationships.insert(rel->second);
            continue;
        }
        std::vector<Relationship> rels;
        if (auto rels_text = read_part_text(parts, rels_part_name(name))) rels = read_relationships(*rels_text);
        const PartContext part{std::move(rels), part_folder(name), &parts};
        const BodyReadContext ctx{in.styles, in.numbering, in.theme, part, no_comments, true};
        Result<BodyReadResult> body = read_document_body(*text, ctx);
        if (!body) {
            failed.insert(std::move(name));
            failed_relationships.insert(rel->second);
            continue;
        }
        auto content = std::make_shared<DocContent>(std::move(body->content));
        content->page_setup = in.page_setup;
        slot = std::move(content);
    }
    bool any = false;
    for (size_t i = 0; i < 3; ++i) any = any || headers[i] || footers[i];
    if (!any) return nullptr;
    auto hf = std::make_shared<HeaderFooters>();
    hf->headers = std::move(headers);
    hf->footers = std::move(footers);
    hf->header_distance = in.header_distance;
    hf->footer_distance = in.footer_distance;
    hf->title_page = in.title_page;
    hf->even_odd = in.even_odd;
    return hf;
}

}  // namespace quorvel
