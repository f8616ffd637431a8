#include <pugixml.hpp>

#include <iostream>

#include "app/publish/Arguments.h"
#include "app/publish/Command.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/FileIO.h"
#include "app/publish/XmlText.h"
#include "engine/ConfigCodec.h"

namespace publish {

int runScramble(const std::vector<std::string>& args) {
    const Arguments a(args, 2, {});
    const std::string xml = FileIO::read(a.at(0));
    pugi::xml_document doc;
    XmlText::parse(doc, xml, a.at(0));  // the reader has no way to report a broken config
    ConfigModule::write(engine::ConfigCodec::encode(xml), a.at(1));
    std::cout << a.at(1) << ": " << xml.size() << " bytes of config scrambled\n";
    return 0;
}

int runUnscramble(const std::vector<std::string>& args) {
    const Arguments a(args, 1, {});
    std::cout << engine::ConfigCodec::decode(ConfigModule::read(a.at(0)));
    return 0;
}

}  // namespace publish
