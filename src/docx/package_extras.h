#pragma once
// What an opened package holds beyond the document model, kept so that saving can put the
// parts the editor does not model back unchanged.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "docx/parts.h"

namespace quorvel {

// One headerReference or footerReference of the body's last section.
struct HeaderFooterRef {
    std::string kind;             // w:type as written: "default", "first", "even"
    std::string relationship_id;  // r:id as written
    bool footer = false;
};

// The language tags of the document-default run properties (w:lang), as written.
struct DocumentLanguage {
    std::optional<std::string> val = "id-ID";
    std::optional<std::string> east_asia;
    std::optional<std::string> bidi;
    friend bool operator==(const DocumentLanguage&, const DocumentLanguage&) = default;
};

struct PackageExtras {
    // The main part's relationships, less those of parts the writer generates.
    std::vector<Relationship> kept_relationships;
    // (extension in ASCII lower case, content type) from the Default elements.
    std::vector<std::pair<std::string, std::string>> content_type_defaults;
    // (part name as written, content type) of Overrides naming a kept part.
    std::vector<std::pair<std::string, std::string>> content_type_overrides;
    // The main part's root element attributes, raw.
    std::string root_attributes;
    std::vector<HeaderFooterRef> header_footer_refs;
    // The raw bytes of "_rels/.rels" (byte-order mark included), kept only when the main part
    // is word/document.xml. Bytes, not text: a part in another encoding must survive a save.
    std::optional<std::string> package_relationships;
    // Parts copied through unchanged, by name (byte order).
    std::map<std::string, std::shared_ptr<const std::string>> kept_parts;
    // Style definitions the kept header and footer parts name and the generated styles part
    // lacks, taken from the opened styles part; written into the generated one.
    std::string kept_styles;
    // The opened styles part's own document language, written in place of the default one.
    std::optional<DocumentLanguage> language;
    uint32_t header_distance = 708;  // twips
    uint32_t footer_distance = 708;  // twips
    bool title_page = false;
};

}  // namespace quorvel
