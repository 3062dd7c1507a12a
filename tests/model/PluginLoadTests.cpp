// A plug-in loaded at run time shares the process's one run-time: the model
// class it registers is found through the test's class registry, and the
// slots it reaches (answerers, clipboard slot) are the test's.
#include "model/ZDMGlobal.h"
#include "platform/MessageBox.h"

#include <QLibrary>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QUuid PluginLampGUID = StringToGUID("{7D3E9A41-2B6C-4F1E-8A0D-5C4B3A291807}");

class PluginLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ResetZDMClassRegistryForTests();
        ASSERT_EQ(GetZDMObjectClass(PluginLampGUID), nullptr) << "the class comes only with the plug-in";
        mLibrary.setFileName(QStringLiteral(TAVEX_TEST_PLUGIN));
        ASSERT_TRUE(mLibrary.load()) << mLibrary.errorString().toStdString();
        // The first load in this process registered the class; a later case of
        // the same process finds the library already mapped and registers it anew.
        static bool loadedBefore = false;
        if (loadedBefore) Entry<void (*)()>("TavexTestPluginRegisterAgain")();
        loadedBefore = true;
    }
    // The plug-in stays loaded: its class descriptor lives in it.
    void TearDown() override {
        ReleaseClipboardObject();
        ResetZDMClassRegistryForTests();
    }
    template <typename F> F Entry(const char* name) {
        auto f = reinterpret_cast<F>(mLibrary.resolve(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    QLibrary mLibrary;
};

TEST_F(PluginLoad, ClassRegisteredByThePluginIsFoundThroughTheProcessRegistry) {
    TZDMObjectClass cls = GetZDMObjectClass(PluginLampGUID);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->GetClassName(), QStringLiteral("TPluginLamp"));
    EXPECT_TRUE(cls->InheritsFrom(&TZDMObject::staticMetaObject));

    // One registry: the plug-in sees the list the test sees, with its class in it.
    const QList<TZDMObjectClass>* registry = GetRegisteredZDMClasses();
    ASSERT_NE(registry, nullptr);
    EXPECT_TRUE(registry->contains(cls));
    auto pluginRegistry = Entry<const void* (*)()>("TavexTestPluginRegistry");
    ASSERT_NE(pluginRegistry, nullptr);
    EXPECT_EQ(pluginRegistry(), static_cast<const void*>(registry));

    // The virtual constructor makes the plug-in's class, and its published
    // properties work through the meta-object like any model class's.
    std::unique_ptr<TZDMObject> lamp(cls->Create(nullptr));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->GetClass(), cls);
    EXPECT_STREQ(lamp->metaObject()->className(), "TPluginLamp");
    ASSERT_TRUE(lamp->setProperty("Level", 7));
    EXPECT_EQ(lamp->property("Level").toInt(), 7);
}

TEST_F(PluginLoad, PluginReachesTheProcessAnswererAndClipboardSlot) {
    platform::RecordingAnswerer boxes;
    boxes.QueueAnswer(platform::MB_NO);
    auto ask = Entry<unsigned (*)()>("TavexTestPluginAsk");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask(), unsigned(platform::MB_NO));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Plug-in"));

    TZDMObjectClass cls = GetZDMObjectClass(PluginLampGUID);
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TZDMObject> lamp(cls->Create(nullptr));
    lamp->CopyToClipboard(); // the slot holds a copy of the sub-component
    auto clipboard = Entry<const void* (*)()>("TavexTestPluginClipboard");
    ASSERT_NE(clipboard, nullptr);
    ASSERT_NE(GetClipboardObject(), nullptr);
    EXPECT_EQ(clipboard(), static_cast<const void*>(GetClipboardObject()));
    ReleaseClipboardObject();
}

} // namespace
