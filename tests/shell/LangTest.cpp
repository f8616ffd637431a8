// The built-in language table: complete in every language, and the texts given for the reader's
// own interface exactly as written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/Lang.h"

namespace shell::test {
namespace {

// One expected row of the table. A null arabic leaves only the English text pinned, so that Arabic
// wording can change without touching this test, though the key must still exist in Arabic.
struct Given {
    // Compared exactly, including case: chaptersTitle, chapters and chapterslabel are three
    // separate keys that happen to share one English text.
    const char* key;
    const char* english;
    const char* arabic;  // nullptr: translated by us
};

// clang-format off
const Given kGiven[] = {
    {"go", "GO", "اذهب"},
    {"zoombtn", "ZOOM", "تكبير"},
    {"createdusing", "created using", "تم الإنشاء باستخدام"},
    {"chaptersTitle", "Chapters", "الفصول"},
    {"bookmarks", "Bookmarks", "صفحات مفضلة"},
    {"objects3d", "3D Objects", "كائنات ثلاثية الأبعاد"},
    {"nosearchresults", "No results found!", "ليست هناك أي نتائج!"},
    {"highlights", "Highlights", "جمل مظللة"},
    {"notes", "Notes", "مذكرات"},
    {"ok", "OK", "موافق"},
    {"cancel", "Cancel", "إلغاء"},
    {"yes", "Yes", "نعم"},
    {"no", "No", "لا"},
    {"enternote", "Attach a text note (optional)", "أرفق ملاحظة نصية - اختياري"},
    {"delete", "Delete", "حذف"},
    {"open", "Open", "فتح"},
    {"edit", "Edit", "تعديل"},
    {"notedeleted", "Note deleted!", "تم حذف المذكرة"},
    {"extras", "Apps", "تطبيقات"},
    {"bookmarked", "The page has been bookmarked!", "تم اضافة الصفحة إلى المفضلة!"},
    {"pleasewait", "Please wait", "الرجاء الانتظار"},
    {"page", "Page", "صفحة"},
    {"exitconfirm", "Are you sure you want to exit?", "هل أنت متأكد من الخروج؟"},
    {"nobookmarks", "You have no \nbookmarks saved", "ليس لديك صفحات مفضلة"},
    {"nohighlights", "You have no text \nhighlights saved", "ليس لديك أية جمل مظللة"},
    {"nonotes", "You have no notes saved", "ليس لديك أية مذكرات"},
    {"no3d", "No 3D objects", "ليس هناك كائنات في الكتاب"},
    {"downloadingebook", "Please wait while we download some content..", "من فضلك انتظر حتى نحمل بعض الملفات"},
    {"downloadingebookerror", "Error connecting. Try again?", "خطأ في الاتصال. حاول مرة أخرى؟"},
    {"enterkeywords", "Enter keywords..", "ادخل كلمات البحث"},
    {"noteactivated", "To create a new note, draw a shape around any information in the page", "لإنشاء مذكرة جديدة ارسم شكل مستدير حول أي معلومة في الصفحة"},
    {"instr0", "Swipe the page right and left to go to the next and previous pages", "قم بمسح الصفحة أفقياً للانتقال الى الصفحة التالية أو السابقة"},
    {"instr1", "Zoom into a page by tapping twice or pinch to zoom", "للتكبير قم بتحريك اصبعيك كما في الصورة أو انقر مرتين داخل الصفحة"},
    {"instr2", "Exit zoom mode by tapping twice in the page or tapping outside", "للخروج من حالة التكبير انقرة خارج الصفحة أو انقر مرتين داخل الصفحة"},
    {"instr3", "Tap any of the buttons on the right for navigation functions and panels", "اضغط أي من الأزرار على اليمين لوظائف اضافية"},
    {"moreresults", "more results..", "مزيد من النتائج"},
    {"next", "Next page", nullptr},
    {"prev", "Previous page", nullptr},
    {"next10", "10 pages forward", nullptr},
    {"prev10", "10 pages backward", nullptr},
    {"gotolabel", "Go to page #", nullptr},
    {"zoom", "Zoom into the page", nullptr},
    {"sound", "Toggle sound on/off", nullptr},
    {"calvenor", "Quillmere homepage", nullptr},
    {"usingcalvenor", "Created using Quillmere!", nullptr},
    {"fullscreen", "Toggle fullscreen mode", nullptr},
    {"share", "Share via facebook, twitter, and others..", nullptr},
    {"download", "Download original document", nullptr},
    {"chapterpanel", "Expand/Collapse chapter panel", nullptr},
    {"welcome", "Welcome to Quillmere ebook reader!", nullptr},
    {"zoominstr", "Click on a page to zoom, or touch and drag the screen to specify a zoom region", nullptr},
    {"thumbinstr", "To hide the thumbnail strip, click on the thumbnail button again", nullptr},
    {"chapterinstr", "To hide the chapters panel, click on the chapters button again", nullptr},
    {"sliderinstr", "Jump quickly through the pages, by moving your finger across the flicking area", nullptr},
    {"audioinstr", "Toggle mute by clicking on the sound button again", nullptr},
    {"chapters", "Chapters", nullptr},
    {"chapterslabel", "Chapters", nullptr},
    {"continuereading", "Continue reading from where you stopped", nullptr},
    {"frombeginning", "Read from the beginning", nullptr},
    {"flicker", "Flicker", nullptr},
    {"thumbnails", "Thumbnails", nullptr},
    {"copied", "Copied to clipboard", nullptr},
    {"arlandmark", "Point the camera in the direction of the landmark", nullptr},
    {"nocamera", "Please check your camera connection", nullptr},
    {"listencaption", "Listen", nullptr},
    {"enlargecaption", "Enlarge", nullptr},
    {"loadinghighres", "Loading High Resolution", nullptr},
    {"returnback", "RETURN", nullptr},
    {"close", "Close", "أغلق"},
    {"retry", "Retry", nullptr},
};
// clang-format on

TEST(LangTest, SeventyKeysInEveryOneOfTheSevenLanguagesEachWithItsOwnText) {
    const Lang table;
    // A freshly made table already holds every language; nothing has to be loaded or selected
    // before getString is called.
    EXPECT_EQ(Lang::languages(), (std::vector<std::string>{"English", "Arabic", "French", "Portuguese", "Spanish",
                                                           "Turkish", "Persian"}));
    // The exact size means that adding or removing a key has to be matched here and by a row in
    // kGiven. It is an ASSERT because front() and back() below need a list that is not empty.
    ASSERT_EQ(Lang::keys().size(), 70u);
    // A set drops duplicates, so 70 entries here as well prove that no key is listed twice.
    EXPECT_EQ(std::set<std::string>(Lang::keys().begin(), Lang::keys().end()).size(), 70u);
    // The first and last key pin the ends of the key list's own order, which differs from that of
    // kGiven: there, moreresults stands in the middle.
    EXPECT_EQ(Lang::keys().front(), "go");
    EXPECT_EQ(Lang::keys().back(), "moreresults");
    for (const std::string& language : Lang::languages()) {
        // Together with the lookup of each key below, the equal size also rules out extras: a
        // language with all 70 listed keys and a size of 70 can hold no others. at() throws for a
        // language that has no table, which fails the test too.
        ASSERT_EQ(table.lang.at(language).size(), 70u) << language;
        for (const std::string& key : Lang::keys())
            EXPECT_TRUE(table.getString(language, key).has_value()) << language << " " << key;
    }
    // Translated: the other languages do not fall back on the English text of a sentence.
    for (const char* key : {"exitconfirm", "pleasewait", "nonotes", "instr0", "downloadingebookerror"}) {
        // Only whole sentences are compared, because a short word may rightly be the same in two
        // languages. A text copied from English as a placeholder would pass the check for presence
        // above but fail here.
        for (const std::string& language : Lang::languages()) {
            // English would be compared with itself and always fail.
            if (language == "English") continue;
            EXPECT_NE(*table.getString(language, key), *table.getString("English", key)) << language << " " << key;
        }
    }
}

TEST(LangTest, TheGivenTextsStandAsWritten) {
    const Lang table;
    // As many rows as there are keys; a row lost from the list above would otherwise go unnoticed,
    // since the loop checks only what is there.
    ASSERT_EQ(std::size(kGiven), 70u);
    for (const Given& g : kGiven) {
        // getString returns an optional, and an empty one is unequal to any string, so a missing
        // key fails with its name rather than being dereferenced. The comparison is exact: line
        // breaks inside a text, as in nobookmarks, and the spaces before them count.
        EXPECT_EQ(table.getString("English", g.key), std::string(g.english)) << g.key;
        // Building a std::string from a null pointer is undefined, so rows without an Arabic text
        // must be skipped.
        if (g.arabic) {
            EXPECT_EQ(table.getString("Arabic", g.key), std::string(g.arabic)) << g.key;
        }
    }
}

// Each lookup goes wrong in one way: the language in the wrong case, a language outside the seven,
// a key in the wrong case (the table has chaptersTitle), and an empty key. The result is an empty
// optional, with no fallback to English or to the key itself, so a caller that wants to show
// something must choose it.
TEST(LangTest, GetStringKnowsNoOtherLanguageOrKeyAndComparesExactly) {
    const Lang table;
    EXPECT_FALSE(table.getString("english", "ok"));
    EXPECT_FALSE(table.getString("German", "ok"));
    EXPECT_FALSE(table.getString("English", "chapterstitle"));
    EXPECT_FALSE(table.getString("English", ""));
}

}  // namespace
}  // namespace shell::test
