#pragma once

class UIScreen;
