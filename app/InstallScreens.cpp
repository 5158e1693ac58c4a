#include "app/InstallScreens.h"

#include "app/StartViewController.h"
#include "browser/pageimages/InstallPageImages.h"
#include "browser/results/InstallResultsBrowser.h"
#include "editor/InstallEditor.h"

void installScreens()
{
    installEditor(StartViewController::setEditorWarmUp);
    installResultsBrowser();
    installPageImages();
}
