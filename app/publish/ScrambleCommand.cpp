#include <pugixml.hpp>

#include <iostream>
#include <stdexcept>

#include "app/publish/Arguments.h"
#include "app/publish/Command.h"
#include "app/publish/ConfigModule.h"
#include "app/publish/FileIO.h"
#include "engine/ConfigCodec.h"

namespace publish {

namespace {

// The reader has no way to report a broken config, so the tool refuses one.
void checkWellFormed(const std::string& xml, const std::string& label) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) throw std::runtime_error(label + ": offset " + std::to_string(parsed.offset) + ": " + parsed.description());
    if (!doc.document_element()) throw std::runtime_error(label + ": no root element");
}

}  // namespace

int runScramble(const std::vector<std::string>& args) {
    const Arguments a(args, 2, {});
    const std::string xml = FileIO::read(a.at(0));
    checkWellFormed(xml, a.at(0));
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
