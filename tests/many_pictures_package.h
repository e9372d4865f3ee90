#pragma once
// A small .docx whose paragraphs show one huge progressive JPEG many times, made without the
// picture ever being held whole in memory: the file the window must stay usable with while
// the picture is decoded.
#include "platform/picture_fixtures.h"

#include <string>
#include <vector>

#include "platform/zip_archive.h"

namespace quorvel::test {

// A progressive JPEG of w × h, red growing to the right, green downwards, blue strong: DC
// first and refined, then each AC coefficient of each component on its own, first and refined
// (2 + 6 × 63 scans in all).
inline std::string many_scan_jpeg(int w, int h) {
    std::vector<jpeg_scan_info> scans;
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 1});
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 1, 0});
    for (int refine = 0; refine < 2; ++refine)
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < 64; ++k) scans.push_back({1, {c, 0, 0, 0}, k, k, refine, refine ? 0 : 1});
    return jpeg_from_rows(
        w, h, JCS_RGB, 3,
        [&](jpeg_compress_struct& cinfo) {
            jpeg_set_quality(&cinfo, 60, TRUE);
            cinfo.scan_info = scans.data();
            cinfo.num_scans = static_cast<int>(scans.size());
        },
        [&](unsigned y, uint8_t* row) {
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 3] = static_cast<uint8_t>(x * 255 / w);
                row[size_t(x) * 3 + 1] = static_cast<uint8_t>(y * 255 / unsigned(h));
                row[size_t(x) * 3 + 2] = static_cast<uint8_t>(220 - (x / 512 + y / 512) % 2 * 20);
            }
        });
}

// `references` paragraphs each showing the picture inline at 6 × 6 cm, after a line of text.
inline std::string package_with_pictures(const std::string& jpeg, int references) {
    std::string body = "<w:p><w:r><w:t>Pictures below</w:t></w:r></w:p>";
    for (int i = 0; i < references; ++i) {
        body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"2160000\" cy=\"2160000\"/><wp:docPr id=\"" +
                std::to_string(i + 1) +
                "\" name=\"p\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId5\"/>"
                "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
        body + "</w:body></w:document>";
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    ZipWriter zip;
    (void)zip.add("[Content_Types].xml",
                  "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/></Types>");
    (void)zip.add("_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"" + base + "officeDocument\" Target=\"word/document.xml\"/>"
                                 "</Relationships>");
    (void)zip.add("word/document.xml", document);
    (void)zip.add("word/_rels/document.xml.rels",
                  "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId5\" Type=\"" + base + "image\" Target=\"media/image1.jpeg\"/></Relationships>");
    (void)zip.add("word/media/image1.jpeg", jpeg);
    auto bytes = zip.finish();
    return bytes ? *bytes : std::string();
}

}  // namespace quorvel::test
