/*
 * Holds the interface texts as a compiled-in table and turns them into maps that can be searched
 * by language and key. The constructor copies one column of the table into the map of one
 * language, so the order of the names in languages() and the order of the texts inside a row must
 * agree. Lookups then run on the maps alone and do not go back to the table. Manager::lang makes a
 * Lang when it first needs one, asks it for the language named in the settings, and returns the
 * key itself when no text comes back.
 */
#include "shell/Lang.h"

#include <array>

namespace shell {

namespace {

// The width of the table: the number of texts in a row and the number of rounds in the
// constructor. The compiler does not tie the list in languages() to it. A further language
// therefore takes three changes together: this count, a name at the end of that list, and a text
// at the end of each row. With the count raised to 8 and no eighth name, the constructor would
// read languages()[7] past the end of the vector, which is undefined behaviour.
constexpr size_t kLanguages = 7;

// One key with its texts by column: column 0 is English, column 6 Persian. A row with more than
// seven texts does not compile, but one with fewer does, and its last columns become null
// pointers. The constructor would then assign a null pointer to a std::string, which is undefined
// behaviour. A text that is not translated yet has to be written as "" and not left out; getString
// reports such a text as absent.
struct Row {
    // The pointers refer to string literals, which last for the whole run. Comparing two of them
    // with == would compare addresses and not letters, so the keys are turned into std::string
    // before they are listed or searched.
    const char* key;
    // English, Arabic, French, Portuguese, Spanish, Turkish, Persian
    std::array<const char*, kLanguages> text;
};

// clang-format off
const Row kTable[] = {
    {"go", {"GO", "اذهب", "ALLER", "IR", "IR", "GİT", "برو"}},
    {"next", {"Next page", "الصفحة التالية", "Page suivante", "Próxima página", "Página siguiente", "Sonraki sayfa", "صفحه بعد"}},
    {"prev", {"Previous page", "الصفحة السابقة", "Page précédente", "Página anterior", "Página anterior", "Önceki sayfa", "صفحه قبل"}},
    {"next10", {"10 pages forward", "10 صفحات للأمام", "10 pages en avant", "10 páginas para a frente", "10 páginas adelante", "10 sayfa ileri", "۱۰ صفحه به جلو"}},
    {"prev10", {"10 pages backward", "10 صفحات للخلف", "10 pages en arrière", "10 páginas para trás", "10 páginas atrás", "10 sayfa geri", "۱۰ صفحه به عقب"}},
    {"gotolabel", {"Go to page #", "اذهب إلى الصفحة رقم", "Aller à la page n°", "Ir para a página nº", "Ir a la página n.º", "Sayfaya git #", "برو به صفحه شماره"}},
    {"zoombtn", {"ZOOM", "تكبير", "ZOOM", "ZOOM", "ZOOM", "YAKINLAŞTIR", "بزرگنمایی"}},
    {"zoom", {"Zoom into the page", "كبّر الصفحة", "Agrandir la page", "Ampliar a página", "Ampliar la página", "Sayfayı yakınlaştır", "بزرگنمایی صفحه"}},
    {"sound", {"Toggle sound on/off", "تشغيل الصوت أو إيقافه", "Activer ou couper le son", "Ligar ou desligar o som", "Activar o desactivar el sonido", "Sesi aç/kapat", "روشن یا خاموش کردن صدا"}},
    {"calvenor", {"Quillmere homepage", "الصفحة الرئيسية لـ Quillmere", "Page d'accueil de Quillmere", "Página inicial da Quillmere", "Página principal de Quillmere", "Quillmere ana sayfası", "صفحه اصلی Quillmere"}},
    {"usingcalvenor", {"Created using Quillmere!", "تم الإنشاء باستخدام Quillmere!", "Créé avec Quillmere !", "Criado com Quillmere!", "¡Creado con Quillmere!", "Quillmere ile oluşturuldu!", "ساخته شده با Quillmere!"}},
    {"createdusing", {"created using", "تم الإنشاء باستخدام", "créé avec", "criado com", "creado con", "ile oluşturuldu", "ساخته شده با"}},
    {"fullscreen", {"Toggle fullscreen mode", "تشغيل وضع ملء الشاشة أو إيقافه", "Activer ou quitter le plein écran", "Ativar ou sair do ecrã inteiro", "Activar o salir de pantalla completa", "Tam ekran modunu aç/kapat", "روشن یا خاموش کردن حالت تمام‌صفحه"}},
    {"share", {"Share via facebook, twitter, and others..", "شارك عبر فيسبوك وتويتر وغيرها..", "Partager via facebook, twitter et autres..", "Partilhar via facebook, twitter e outros..", "Compartir en facebook, twitter y otros..", "facebook, twitter ve diğerleriyle paylaş..", "اشتراک‌گذاری در فیسبوک، توییتر و دیگر شبکه‌ها.."}},
    {"download", {"Download original document", "تحميل المستند الأصلي", "Télécharger le document original", "Descarregar o documento original", "Descargar el documento original", "Orijinal belgeyi indir", "دریافت سند اصلی"}},
    {"chapterpanel", {"Expand/Collapse chapter panel", "توسيع لوحة الفصول أو طيها", "Ouvrir ou fermer le panneau des chapitres", "Expandir ou recolher o painel de capítulos", "Expandir o contraer el panel de capítulos", "Bölüm panelini aç/kapat", "باز یا بسته کردن پنل فصل‌ها"}},
    {"welcome", {"Welcome to Quillmere ebook reader!", "مرحباً بك في قارئ الكتب الإلكترونية Quillmere!", "Bienvenue dans le lecteur de livres numériques Quillmere !", "Bem-vindo ao leitor de livros digitais Quillmere!", "¡Bienvenido al lector de libros electrónicos Quillmere!", "Quillmere e-kitap okuyucusuna hoş geldiniz!", "به کتاب‌خوان الکترونیکی Quillmere خوش آمدید!"}},
    {"zoominstr", {"Click on a page to zoom, or touch and drag the screen to specify a zoom region", "انقر على صفحة لتكبيرها، أو المس الشاشة واسحب لتحديد منطقة التكبير", "Cliquez sur une page pour l'agrandir, ou touchez l'écran et faites glisser pour choisir la zone à agrandir", "Clique numa página para a ampliar, ou toque e arraste no ecrã para escolher a zona a ampliar", "Haz clic en una página para ampliarla, o toca y arrastra la pantalla para elegir la zona que quieres ampliar", "Yakınlaştırmak için bir sayfaya tıklayın ya da yakınlaştırılacak alanı seçmek için ekrana dokunup sürükleyin", "برای بزرگنمایی روی صفحه کلیک کنید، یا صفحه را لمس کنید و بکشید تا ناحیه بزرگنمایی را مشخص کنید"}},
    {"thumbinstr", {"To hide the thumbnail strip, click on the thumbnail button again", "لإخفاء شريط الصور المصغرة، انقر على زر الصور المصغرة مرة أخرى", "Pour masquer la bande des vignettes, cliquez de nouveau sur le bouton des vignettes", "Para esconder a faixa de miniaturas, clique de novo no botão das miniaturas", "Para ocultar la tira de miniaturas, vuelve a hacer clic en el botón de miniaturas", "Küçük resim şeridini gizlemek için küçük resim düğmesine yeniden tıklayın", "برای پنهان کردن نوار تصاویر کوچک، دوباره روی دکمه تصاویر کوچک کلیک کنید"}},
    {"chapterinstr", {"To hide the chapters panel, click on the chapters button again", "لإخفاء لوحة الفصول، انقر على زر الفصول مرة أخرى", "Pour masquer le panneau des chapitres, cliquez de nouveau sur le bouton des chapitres", "Para esconder o painel de capítulos, clique de novo no botão dos capítulos", "Para ocultar el panel de capítulos, vuelve a hacer clic en el botón de capítulos", "Bölüm panelini gizlemek için bölümler düğmesine yeniden tıklayın", "برای پنهان کردن پنل فصل‌ها، دوباره روی دکمه فصل‌ها کلیک کنید"}},
    {"sliderinstr", {"Jump quickly through the pages, by moving your finger across the flicking area", "تنقل بسرعة بين الصفحات بتحريك إصبعك عبر منطقة التصفح", "Parcourez rapidement les pages en faisant glisser votre doigt sur la zone de défilement", "Percorra as páginas rapidamente deslizando o dedo pela área de passagem", "Recorre las páginas rápidamente deslizando el dedo por la zona de paso", "Parmağınızı kaydırma alanı boyunca hareket ettirerek sayfalar arasında hızla geçin", "با کشیدن انگشت روی ناحیه ورق زدن، به سرعت بین صفحه‌ها جابه‌جا شوید"}},
    {"audioinstr", {"Toggle mute by clicking on the sound button again", "لكتم الصوت أو إعادته انقر على زر الصوت مرة أخرى", "Coupez ou rétablissez le son en cliquant de nouveau sur le bouton du son", "Silencie ou reative o som clicando de novo no botão do som", "Silencia o reactiva el sonido haciendo clic de nuevo en el botón de sonido", "Sesi kapatıp açmak için ses düğmesine yeniden tıklayın", "برای قطع یا وصل صدا دوباره روی دکمه صدا کلیک کنید"}},
    {"chapters", {"Chapters", "الفصول", "Chapitres", "Capítulos", "Capítulos", "Bölümler", "فصل‌ها"}},
    {"chapterslabel", {"Chapters", "الفصول", "Chapitres", "Capítulos", "Capítulos", "Bölümler", "فصل‌ها"}},
    {"chaptersTitle", {"Chapters", "الفصول", "Chapitres", "Capítulos", "Capítulos", "Bölümler", "فصل‌ها"}},
    {"close", {"Close", "أغلق", "Fermer", "Fechar", "Cerrar", "Kapat", "بستن"}},
    {"continuereading", {"Continue reading from where you stopped", "تابع القراءة من حيث توقفت", "Reprendre la lecture là où vous vous êtes arrêté", "Continuar a ler onde parou", "Continuar leyendo donde lo dejaste", "Kaldığınız yerden okumaya devam edin", "ادامه خواندن از جایی که متوقف شدید"}},
    {"frombeginning", {"Read from the beginning", "اقرأ من البداية", "Lire depuis le début", "Ler desde o início", "Leer desde el principio", "Baştan oku", "خواندن از ابتدا"}},
    {"listencaption", {"Listen", "استمع", "Écouter", "Ouvir", "Escuchar", "Dinle", "گوش دهید"}},
    {"enlargecaption", {"Enlarge", "كبّر", "Agrandir", "Ampliar", "Ampliar", "Büyüt", "بزرگ کردن"}},
    {"bookmarks", {"Bookmarks", "صفحات مفضلة", "Signets", "Marcadores", "Marcadores", "Yer imleri", "نشانک‌ها"}},
    {"objects3d", {"3D Objects", "كائنات ثلاثية الأبعاد", "Objets 3D", "Objetos 3D", "Objetos 3D", "3B Nesneler", "اشیای سه‌بعدی"}},
    {"nosearchresults", {"No results found!", "ليست هناك أي نتائج!", "Aucun résultat trouvé !", "Nenhum resultado encontrado!", "¡No se encontraron resultados!", "Sonuç bulunamadı!", "نتیجه‌ای یافت نشد!"}},
    {"flicker", {"Flicker", "تصفح سريع", "Défilement", "Passagem rápida", "Paso rápido", "Hızlı geçiş", "ورق زدن سریع"}},
    {"thumbnails", {"Thumbnails", "الصور المصغرة", "Vignettes", "Miniaturas", "Miniaturas", "Küçük resimler", "تصاویر کوچک"}},
    {"highlights", {"Highlights", "جمل مظللة", "Surlignages", "Destaques", "Resaltados", "Vurgular", "برجسته‌ها"}},
    {"notes", {"Notes", "مذكرات", "Notes", "Notas", "Notas", "Notlar", "یادداشت‌ها"}},
    {"ok", {"OK", "موافق", "OK", "OK", "Aceptar", "Tamam", "تأیید"}},
    {"cancel", {"Cancel", "إلغاء", "Annuler", "Cancelar", "Cancelar", "İptal", "لغو"}},
    {"yes", {"Yes", "نعم", "Oui", "Sim", "Sí", "Evet", "بله"}},
    {"no", {"No", "لا", "Non", "Não", "No", "Hayır", "خیر"}},
    {"retry", {"Retry", "أعد المحاولة", "Réessayer", "Tentar de novo", "Reintentar", "Yeniden dene", "تلاش دوباره"}},
    {"enternote", {"Attach a text note (optional)", "أرفق ملاحظة نصية - اختياري", "Joindre une note écrite (facultatif)", "Anexar uma nota escrita (opcional)", "Adjuntar una nota de texto (opcional)", "Bir metin notu ekleyin (isteğe bağlı)", "یک یادداشت متنی پیوست کنید (اختیاری)"}},
    {"delete", {"Delete", "حذف", "Supprimer", "Apagar", "Eliminar", "Sil", "حذف"}},
    {"open", {"Open", "فتح", "Ouvrir", "Abrir", "Abrir", "Aç", "باز کردن"}},
    {"edit", {"Edit", "تعديل", "Modifier", "Editar", "Editar", "Düzenle", "ویرایش"}},
    {"notedeleted", {"Note deleted!", "تم حذف المذكرة", "Note supprimée !", "Nota apagada!", "¡Nota eliminada!", "Not silindi!", "یادداشت حذف شد!"}},
    {"copied", {"Copied to clipboard", "تم النسخ إلى الحافظة", "Copié dans le presse-papiers", "Copiado para a área de transferência", "Copiado al portapapeles", "Panoya kopyalandı", "در حافظه موقت کپی شد"}},
    {"extras", {"Apps", "تطبيقات", "Applis", "Aplicações", "Aplicaciones", "Uygulamalar", "برنامه‌ها"}},
    {"bookmarked", {"The page has been bookmarked!", "تم اضافة الصفحة إلى المفضلة!", "La page a été ajoutée aux signets !", "A página foi adicionada aos marcadores!", "¡La página se ha añadido a marcadores!", "Sayfa yer imlerine eklendi!", "صفحه به نشانک‌ها افزوده شد!"}},
    {"pleasewait", {"Please wait", "الرجاء الانتظار", "Veuillez patienter", "Aguarde, por favor", "Espera, por favor", "Lütfen bekleyin", "لطفاً صبر کنید"}},
    {"page", {"Page", "صفحة", "Page", "Página", "Página", "Sayfa", "صفحه"}},
    {"exitconfirm", {"Are you sure you want to exit?", "هل أنت متأكد من الخروج؟", "Voulez-vous vraiment quitter ?", "Tem a certeza de que quer sair?", "¿Seguro que quieres salir?", "Çıkmak istediğinizden emin misiniz?", "آیا مطمئن هستید که می‌خواهید خارج شوید؟"}},
    {"arlandmark", {"Point the camera in the direction of the landmark", "وجّه الكاميرا نحو المعلم", "Orientez l'appareil photo vers le repère", "Aponte a câmara na direção do ponto de referência", "Apunta la cámara hacia el punto de referencia", "Kamerayı işaretin bulunduğu yöne çevirin", "دوربین را به سمت نشانه بگیرید"}},
    {"nobookmarks", {"You have no \nbookmarks saved", "ليس لديك صفحات مفضلة", "Vous n'avez aucun \nsignet enregistré", "Não tem \nmarcadores guardados", "No tienes \nmarcadores guardados", "Kayıtlı \nyer iminiz yok", "هیچ نشانک \nذخیره‌شده‌ای ندارید"}},
    {"nohighlights", {"You have no text \nhighlights saved", "ليس لديك أية جمل مظللة", "Vous n'avez aucun \nsurlignage enregistré", "Não tem destaques \nde texto guardados", "No tienes resaltados \nde texto guardados", "Kayıtlı metin \nvurgunuz yok", "هیچ متن برجسته \nذخیره‌شده‌ای ندارید"}},
    {"nonotes", {"You have no notes saved", "ليس لديك أية مذكرات", "Vous n'avez aucune note enregistrée", "Não tem notas guardadas", "No tienes notas guardadas", "Kayıtlı notunuz yok", "هیچ یادداشت ذخیره‌شده‌ای ندارید"}},
    {"no3d", {"No 3D objects", "ليس هناك كائنات في الكتاب", "Aucun objet 3D", "Nenhum objeto 3D", "No hay objetos 3D", "3B nesne yok", "شیء سه‌بعدی وجود ندارد"}},
    {"nocamera", {"Please check your camera connection", "يرجى التحقق من اتصال الكاميرا", "Veuillez vérifier la connexion de votre appareil photo", "Verifique a ligação da câmara", "Comprueba la conexión de la cámara", "Lütfen kamera bağlantınızı kontrol edin", "لطفاً اتصال دوربین خود را بررسی کنید"}},
    {"downloadingebook", {"Please wait while we download some content..", "من فضلك انتظر حتى نحمل بعض الملفات", "Veuillez patienter pendant le téléchargement du contenu..", "Aguarde enquanto descarregamos algum conteúdo..", "Espera mientras descargamos parte del contenido..", "Lütfen içerik indirilirken bekleyin..", "لطفاً صبر کنید تا محتوا دریافت شود.."}},
    {"downloadingebookerror", {"Error connecting. Try again?", "خطأ في الاتصال. حاول مرة أخرى؟", "Erreur de connexion. Réessayer ?", "Erro de ligação. Tentar de novo?", "Error de conexión. ¿Volver a intentarlo?", "Bağlantı hatası. Yeniden denensin mi?", "خطا در اتصال. دوباره تلاش شود؟"}},
    {"enterkeywords", {"Enter keywords..", "ادخل كلمات البحث", "Saisissez des mots-clés..", "Introduza palavras-chave..", "Introduce palabras clave..", "Anahtar sözcükleri girin..", "کلیدواژه‌ها را وارد کنید.."}},
    {"loadinghighres", {"Loading High Resolution", "جار تحميل الدقة العالية", "Chargement en haute résolution", "A carregar alta resolução", "Cargando alta resolución", "Yüksek çözünürlük yükleniyor", "در حال بارگذاری با کیفیت بالا"}},
    {"noteactivated", {"To create a new note, draw a shape around any information in the page", "لإنشاء مذكرة جديدة ارسم شكل مستدير حول أي معلومة في الصفحة", "Pour créer une note, tracez une forme autour d'une information de la page", "Para criar uma nota, desenhe uma forma à volta de qualquer informação da página", "Para crear una nota, dibuja una forma alrededor de cualquier información de la página", "Yeni bir not oluşturmak için sayfadaki herhangi bir bilginin çevresine bir şekil çizin", "برای ساختن یادداشت تازه، دور هر مطلبی از صفحه شکلی بکشید"}},
    {"instr0", {"Swipe the page right and left to go to the next and previous pages", "قم بمسح الصفحة أفقياً للانتقال الى الصفحة التالية أو السابقة", "Faites glisser la page vers la droite ou la gauche pour aller à la page suivante ou précédente", "Deslize a página para a direita e para a esquerda para ir para a página seguinte e anterior", "Desliza la página a derecha e izquierda para ir a la página siguiente y anterior", "Sonraki ve önceki sayfalara gitmek için sayfayı sağa ve sola kaydırın", "برای رفتن به صفحه بعد و قبل، صفحه را به راست و چپ بکشید"}},
    {"instr1", {"Zoom into a page by tapping twice or pinch to zoom", "للتكبير قم بتحريك اصبعيك كما في الصورة أو انقر مرتين داخل الصفحة", "Agrandissez une page en la touchant deux fois ou en écartant deux doigts", "Amplie uma página tocando duas vezes ou afastando dois dedos", "Amplía una página tocando dos veces o separando dos dedos", "Bir sayfayı iki kez dokunarak ya da iki parmağınızla açarak yakınlaştırın", "با دو بار ضربه زدن یا باز کردن دو انگشت، صفحه را بزرگ کنید"}},
    {"instr2", {"Exit zoom mode by tapping twice in the page or tapping outside", "للخروج من حالة التكبير انقرة خارج الصفحة أو انقر مرتين داخل الصفحة", "Quittez l'agrandissement en touchant deux fois la page ou en touchant à l'extérieur", "Saia da ampliação tocando duas vezes na página ou tocando fora dela", "Sal de la ampliación tocando dos veces en la página o tocando fuera de ella", "Yakınlaştırma modundan çıkmak için sayfaya iki kez ya da dışına dokunun", "برای خروج از حالت بزرگنمایی، دو بار روی صفحه یا بیرون از آن ضربه بزنید"}},
    {"instr3", {"Tap any of the buttons on the right for navigation functions and panels", "اضغط أي من الأزرار على اليمين لوظائف اضافية", "Touchez les boutons à droite pour la navigation et les panneaux", "Toque nos botões à direita para as funções de navegação e os painéis", "Toca los botones de la derecha para las funciones de navegación y los paneles", "Gezinme işlevleri ve paneller için sağdaki düğmelere dokunun", "برای کارهای پیمایش و پنل‌ها، دکمه‌های سمت راست را لمس کنید"}},
    {"returnback", {"RETURN", "رجوع", "RETOUR", "VOLTAR", "VOLVER", "GERİ DÖN", "بازگشت"}},
    {"moreresults", {"more results..", "مزيد من النتائج", "plus de résultats..", "mais resultados..", "más resultados..", "daha fazla sonuç..", "نتایج بیشتر.."}},
};
// clang-format on

}  // namespace

// The position of a name here is the column number of its texts in the table. "French" is third,
// index 2, so the row "go" gives it text[2], "ALLER". Moving a name without moving the column in
// each row would file texts under the wrong language, and nothing would report it.
const std::vector<std::string>& Lang::languages() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and the constructor can call this in its loop without making the list anew. These
    // names are also what the setting "language" has to hold for the built-in texts to be found.
    static const std::vector<std::string> names{"English", "Arabic", "French", "Portuguese",
                                                "Spanish", "Turkish", "Persian"};
    return names;
}

// Collects the keys from the table and not from a Lang object, so it works without one and keeps
// the order in which the rows are written. The maps inside lang are sorted by key instead: there
// "audioinstr" comes before "go", though "go" heads the table.
const std::vector<std::string>& Lang::keys() {
    // The lambda is called on the spot as the initializer of a static: it runs during the first
    // call, and later calls return the finished vector. C++ also makes a second thread that
    // arrives during that first run wait for its end, so a half-filled list is not seen.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> k;
        // Keys are appended row by row without a check for repeats. Should a key stand in two
        // rows, this list would carry it twice, while in the maps the later row would overwrite
        // the earlier one. Keys must stay unique for the two to agree.
        for (const Row& row : kTable) k.emplace_back(row.key);
        return k;
    }();
    return names;
}

// Walks the table column by column: the outer loop picks a language, the inner one takes that
// column's text from each row. Since the inner loop covers all rows, every language ends up with
// the same set of keys. All seven languages are copied, not just the one in the settings, so the
// object still serves after a change of language without being rebuilt.
Lang::Lang() {
    for (size_t i = 0; i < kLanguages; ++i) {
        // Indexing makes the language's entry with an empty map, and the reference lets the inner
        // loop fill that map in place. Without the & the texts would go into a local copy and be
        // lost at the end of the round.
        auto& texts = lang[languages()[i]];
        // For i = 4 and the row "ok" this stores lang["Spanish"]["ok"] = "Aceptar"; for i = 0 the
        // same row gives English its "OK". The map gets its own copies of the characters, so a
        // change made through the public member lang stays in that one object and leaves the table
        // and other Lang objects as they were.
        for (const Row& row : kTable) texts[row.key] = row.text[i];
    }
}

// Searches in two steps, language first and then key, and gives std::nullopt when either fails.
// There is no fallback to English here: "Spanish" with "yes" gives "Sí", while "German" with "yes"
// gives nothing. The fallback lies with Manager::lang, which then returns the key, so the reader
// would see the word yes.
std::optional<std::string> Lang::getString(std::string_view language, std::string_view key) const {
    // find leaves the map as it is, whereas operator[] would add an entry for an unknown name and
    // cannot be used in a const method. The comparator std::less<> lets find take a string_view
    // directly; with the default comparator a std::string would have to be made for the search.
    auto texts = lang.find(language);
    if (texts == lang.end()) return std::nullopt;
    auto text = texts->second.find(key);
    // An empty text is treated like a missing key, so the caller's fallback covers both cases. The
    // order inside the condition matters: text->second may be read only after the test against
    // end().
    if (text == texts->second.end() || text->second.empty()) return std::nullopt;
    // Returned as a copy, which stays valid when the Lang is gone. Line breaks come along as the
    // table has them: the English "nobookmarks" is split by one and the Arabic is not, so a caller
    // cannot count on a fixed number of lines.
    return text->second;
}

}  // namespace shell
