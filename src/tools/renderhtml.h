#pragma once

// tremalux-render --html OUT.html: the clustering files as one self-contained web page.

#include "pictureoptions.h"
#include "renderer.h"
#include "toolsupport.h"

#include <string>
#include <vector>

struct THtmlOptions {
    std::string Output;
    std::vector<std::string> Files;  // none for the empty page
    std::string Truth;
    TMarks Marks;
    bool Mistakes = false;
    TPictureChoices Choices;  // the caption, palette, matched and stability colours the page opens with
};

// Loads every file as the viewer does (exits with 2 on one it rejects), checks the truth against
// each, and writes the page (exits with 3 when it cannot).
void WriteHtmlOrExit(const TToolCommandLine& tool, const THtmlOptions& options);
