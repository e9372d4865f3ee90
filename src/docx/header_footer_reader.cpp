#include "docx/header_footer_reader.h"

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
    for (const HeaderFooterRef& ref : in.refs) {
        const Relationship* rel = nullptr;
        for (const Relationship& r : in.main_part.relationships)
            if (r.id == ref.relationship_id) {
                rel = &r;
                break;
            }
        if (!rel) continue;
        const std::string name = resolve_part_target(in.main_part.folder, rel->target);
        const std::optional<std::string> text = read_part_text(parts, name);
        if (!text) continue;
        std::vector<Relationship> rels;
        if (auto rels_text = read_part_text(parts, rels_part_name(name))) rels = read_relationships(*rels_text);
        const PartContext part{std::move(rels), part_folder(name), &parts};
        const BodyReadContext ctx{in.styles, in.numbering, in.theme, part, no_comments, true};
        Result<BodyReadResult> body = read_document_body(*text, ctx);
        if (!body) continue;
        auto content = std::make_shared<DocContent>(std::move(body->content));
        content->page_setup = in.page_setup;
        (ref.footer ? footers : headers)[header_footer_slot(ref.kind)] = std::move(content);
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
