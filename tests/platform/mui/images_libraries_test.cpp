// Pictures through the icon theme and the "bitmap.image" class, the system
// libraries with their versions and interfaces, the seam that makes one
// missing, and the public screen.
#include "toolkit_fixture.h"

#include "libraries_internal.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace {

// Builds a small temporary icon theme and some files for each test, and opens the bitmap image
// class, which TearDown closes again.
class ImageTest : public ToolkitTest
{
protected:
	void SetUp() override
	{
		ToolkitTest::SetUp();
		ASSERT_TRUE(it_dir.isValid());
		// A small icon theme holding only some of the names the table maps to.
		QDir root(it_dir.path());
		ASSERT_TRUE(root.mkpath(QStringLiteral("scrivlet-test/16x16/actions")));
		QFile index(root.filePath(QStringLiteral("scrivlet-test/index.theme")));
		ASSERT_TRUE(index.open(QIODevice::WriteOnly));
		// The index declares one fixed 16-pixel directory; only three names are given a picture in
		// it.
		index.write("[Icon Theme]\nName=scrivlet-test\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
		index.close();
		QImage picture(16, 16, QImage::Format_ARGB32);
		picture.fill(Qt::green);
		for (const char *name_s : {"document-open", "edit-find", "text-x-script"})
		{
			ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("scrivlet-test/16x16/actions/%1.png").arg(QLatin1String(name_s)))));
		}
		ASSERT_TRUE(picture.save(root.filePath(QStringLiteral("picture.png"))));
		QFile text(root.filePath(QStringLiteral("notes.txt")));
		ASSERT_TRUE(text.open(QIODevice::WriteOnly));
		text.write("not a picture");
		text.close();
		// Replacing the search paths and the theme name makes icon lookups use this temporary
		// theme.
		QIcon::setThemeSearchPaths({it_dir.path()});
		QIcon::setThemeName(QStringLiteral("scrivlet-test"));
		ASSERT_NE(OpenClass("images/bitmap.image", 53, &it_class_p), nullptr);
	}
	void TearDown() override
	{
		CloseClass(it_class_p);
		ToolkitTest::TearDown();
	}
	// Gives the absolute path of a file in the temporary directory, encoded as a local file name.
	std::string PathOf(const char *name_s)
	{
		return QFile::encodeName(QDir(it_dir.path()).filePath(QLatin1String(name_s))).toStdString();
	}

	QTemporaryDir it_dir;
	Class *it_class_p = nullptr;
};

TEST_F(ImageTest, ImagesExistOnlyWhenTheirNormalPictureDoes)
{
	const std::string picture = PathOf("picture.png");
	const std::string text = PathOf("notes.txt");
	// Each case states whether an image object must be created for that source name.
	const struct
	{
		const char *name_s;
		bool made;
	} cases[] = {
		{"tbimages:open", true},
		{"TBimages:open", true},   // the prefix in any letter case
		{"tbimages:open_s", true}, // the selected form
		{"tbimages:open_g", true}, // the disabled form
		{"tbimages:search", true},
		{"tbimages:font_color", true}, // found under its second theme name
		{"tbimages:saveas", false},    // mapped, but not in this theme
		{"tbimages:nosuchpicture", false},
		{"tbimages:", false},
		{"tbimages:open_x", false},
		{picture.c_str(), true}, // a picture file
		{text.c_str(), false},   // a file that holds no picture
		{"/no/such/picture.png", false},
		{"", false},
	};
	for (const auto &c : cases)
	{
		// The result goes to DisposeObject whether or not creation succeeded, and the case's name
		// is printed on a mismatch.
		Object *image_p = NewObject(it_class_p, nullptr, BITMAP_Screen, LockPubScreen(nullptr), BITMAP_Masking, TRUE,
			BITMAP_SourceFile, c.name_s, IA_SupportsDisable, TRUE, TAG_DONE);
		EXPECT_EQ(image_p != nullptr, c.made) << c.name_s;
		DisposeObject(image_p);
	}
	// A selected form alone, without BITMAP_SourceFile, must fail even though the same name made
	// an image as a normal picture above.
	EXPECT_EQ(NewObject(it_class_p, nullptr, BITMAP_SelectSourceFile, "tbimages:open_s", TAG_DONE), nullptr)
		<< "without a normal picture there is no image";
}

TEST_F(ImageTest, MissingSelectedAndDisabledFormsDoNotStopTheImage)
{
	// The normal picture exists while the selected and disabled forms do not, and the object must
	// still be created.
	Object *image_p = NewObject(it_class_p, nullptr, BITMAP_SourceFile, "tbimages:open", BITMAP_SelectSourceFile,
		"tbimages:nosuch_s", BITMAP_DisabledSourceFile, "/no/such/file_g.png", TAG_DONE);
	EXPECT_NE(image_p, nullptr);
	DisposeObject(image_p);
}

class LibraryTest : public ToolkitTest
{
};

TEST_F(LibraryTest, EveryServiceOpensInTheVersionAskedForWithItsMainInterface)
{
	// Each service must open at the version asked for, report its own name and a version at least
	// that high, and hand out only the "main" interface at version 1.
	const struct
	{
		const char *name_s;
		uint32 version;
	} services[] = {
		{"intuition.library", 53},
		{"graphics.library", 53},
		{"utility.library", 53},
		{"dos.library", 53},
		{"asl.library", 53},
		{"muimaster.library", 19},
		{"jansson.library", 2},
		{"requester.class", 53},
		{"icon.library", 53},
	};
	for (const auto &service : services)
	{
		struct Library *library_p = OpenLibrary(service.name_s, service.version);
		ASSERT_NE(library_p, nullptr) << service.name_s;
		EXPECT_STREQ(library_p->lib_Name, service.name_s);
		EXPECT_GE(library_p->lib_Version, service.version);
		struct Interface *interface_p = GetInterface(library_p, "main", 1, nullptr);
		ASSERT_NE(interface_p, nullptr) << service.name_s;
		EXPECT_EQ(interface_p->if_library_p, library_p);
		EXPECT_EQ(GetInterface(library_p, "other", 1, nullptr), nullptr);
		EXPECT_EQ(GetInterface(library_p, "main", 2, nullptr), nullptr);
		DropInterface(interface_p);
		CloseLibrary(library_p);
	}
	// The class opened by its path must be the same public class that is found by its bare name.
	Class *bitmap_class_p = nullptr;
	EXPECT_NE(OpenClass("images/bitmap.image", 53, &bitmap_class_p), nullptr);
	EXPECT_EQ(bitmap_class_p, FindPublicClass("bitmap.image"));
	CloseClass(bitmap_class_p);
}

TEST_F(LibraryTest, UnknownNamesAndNewerVersionsDoNotOpen)
{
	// An unknown name, a version that is too new and a null name all give null, and CloseLibrary
	// and DropInterface are then called with null.
	EXPECT_EQ(OpenLibrary("nosuch.library", 1), nullptr);
	EXPECT_EQ(OpenLibrary("muimaster.library", 999), nullptr);
	EXPECT_EQ(OpenLibrary(nullptr, 1), nullptr);
	EXPECT_EQ(GetInterface(nullptr, "main", 1, nullptr), nullptr);
	CloseLibrary(nullptr);
	DropInterface(nullptr);
}

TEST_F(LibraryTest, TheSeamMakesANamedServiceMissingUntilLifted)
{
	// Refusal is set per name and holds until it is turned off.
	SetOpenRefused("asl.library", TRUE);
	SetOpenRefused("images/bitmap.image", TRUE);
	EXPECT_EQ(OpenLibrary("asl.library", 53), nullptr);
	// class_p starts non-null so that the check below shows a refused open clears it.
	Class *class_p = reinterpret_cast<Class *>(1);
	EXPECT_EQ(OpenClass("images/bitmap.image", 53, &class_p), nullptr);
	EXPECT_EQ(class_p, nullptr);
	struct Library *dos_p = OpenLibrary("dos.library", 53);
	EXPECT_NE(dos_p, nullptr) << "other services are not affected";
	CloseLibrary(dos_p);

	SetOpenRefused("asl.library", FALSE);
	SetOpenRefused("images/bitmap.image", FALSE);
	struct Library *asl_p = OpenLibrary("asl.library", 53);
	EXPECT_NE(asl_p, nullptr);
	CloseLibrary(asl_p);
	// Once the refusals are lifted, both the library and the class open again.
	EXPECT_NE(OpenClass("images/bitmap.image", 53, &class_p), nullptr);
}

TEST_F(LibraryTest, TheDefaultPublicScreenCanBeLocked)
{
	// A null name locks the default public screen, and an unknown screen name gives null.
	struct Screen *screen_p = LockPubScreen(nullptr);
	EXPECT_NE(screen_p, nullptr);
	UnlockPubScreen(nullptr, screen_p);
	EXPECT_EQ(LockPubScreen("NoSuchScreen"), nullptr);
}

} // namespace
