#include <iostream>

#include "app/publish/Arguments.h"
#include "app/publish/BookBuilder.h"
#include "app/publish/Command.h"

namespace publish {

int runBook(const std::vector<std::string>& args) {
    const Arguments a(args, 2, {"ext"});
    const BookBuilder::Summary made = BookBuilder::build(a.at(0), a.at(1), a.option("ext").value_or("dat"));
    std::cout << a.at(1) << ": " << made.pages << " pages, " << made.files << " files\n";
    return 0;
}

}  // namespace publish
