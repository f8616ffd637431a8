#include <pugixml.hpp>

#include <iostream>

#include "app/publish/Arguments.h"
#include "app/publish/BookLayout.h"
#include "app/publish/Command.h"
#include "app/publish/ConfigCheck.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/FileIO.h"
#include "app/publish/StagedOutput.h"
#include "engine/ConfigCodec.h"

namespace publish {

namespace fs = std::filesystem;

int runScramble(const std::vector<std::string>& args) {
    const Arguments a(args, 2, {}, {"force"});
    const std::string label = a.at(0);
    pugi::xml_document doc;
    // The reader has no way to report a broken config: everything it needs is checked here.
    const std::string xml = ConfigCheck::parse(doc, FileIO::read(label), label);
    const BookLayout layout(doc.document_element(), label);
    // The stored config sits in the book folder, where the reader looks for the page files.
    const fs::path out = a.at(1), book = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    ConfigCheck::require(ConfigCheck::fileProblems(layout, book, label));
    StagedOutput staged(out, a.flag("force"));
    ConfigModule::write(engine::ConfigCodec::encode(xml), staged.path());
    staged.commit();
    std::cout << a.at(1) << ": " << xml.size() << " bytes of config scrambled\n";
    return 0;
}

int runUnscramble(const std::vector<std::string>& args) {
    const Arguments a(args, 1, {});
    std::cout << engine::ConfigCodec::decode(ConfigModule::read(a.at(0)));
    return 0;
}

}  // namespace publish
