#include "StoreHelpers.h"

#include <random>

namespace storetest {

std::string SampleXml(size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    static const char* const words[] = {"Cache", "History", "Cookies", "Recent", "Temp", "Logs", "MRU", "Index"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tessor_def version=\"3\" date=\"2026-12-12\">\n";
    for (unsigned n = 0; xml.size() < bytes; ++n) {
        xml += "\t<Category Name=\"";
        xml += words[random() % 8];
        xml += std::to_string(n);
        xml += "\">\n\t\t<Application Name=\"App ";
        xml += std::to_string(random() % 100000);
        xml += "\">\n\t\t\t<Entity Name=\"";
        xml += words[random() % 8];
        xml += "\" Default=\"1\">\n\t\t\t\t<Item Type=\"Folder\" Location=\"%AppData%\\Vendor";
        xml += std::to_string(random() % 1000);
        xml += "\\";
        xml += words[random() % 8];
        xml += "\" Action=\"All\" />\n\t\t\t</Entity>\n\t\t</Application>\n\t</Category>\n";
    }
    xml += "</tessor_def>\n";
    return xml;
}

}  // namespace storetest
