#pragma once
// One w:p of word/document.xml: paragraph properties, object runs, and the text cut into runs
// of equal format with the comment range marks.
#include <cstdint>
#include <string>

#include "doc/document.h"
#include "docx/write_context.h"

namespace quorvel {

// Appends the paragraph at `index`; `list` and `num_id` come from assign_list_ids.
void write_paragraph_xml(std::string& out, const DocContent& content, size_t index, bool list, uint32_t num_id,
                         DocxWriteContext& context);

// The w:rPr of one format. A styled paragraph states bold, italic and colour even when off.
std::string write_run_properties(const FontTable& fonts, const CharFormat& format, bool styled);
void append_run_properties(std::string& out, const FontTable& fonts, const CharFormat& format, bool styled);

// Closes the open comment range, if any, with its end mark and reference run.
void write_comment_range_end(DocxWriteContext& context, std::string& out);

}  // namespace quorvel
