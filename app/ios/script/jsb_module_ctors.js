// Loaded by jsb_boot.js: the construction hooks of the widgets (lkui), the
// extension controls and views (lk), the editor runtimes (lks) and the
// skeletons (sk). `new lkui.Button("b.png")` makes a default native and
// hands its arguments to `_ctor`, which initialises it the way the class's
// `create` with the same arguments does. A class without a hook of its own
// inherits the one of its nearest base (every node: its plain `init`).

(function () {
    function hook(ns, className, ctor) {
        var cls = ns && ns[className];
        if (cls && cls.prototype) {
            cls.prototype._ctor = ctor;
        }
    }
    function given(value) {
        return value !== undefined && value !== null;
    }
    function or(value, fallback) {
        return value === undefined ? fallback : value;
    }
    var check = jsb._checkInit;
    var FILE = 0;
    var NO_RECT = {x: 0, y: 0, width: 0, height: 0};

    // --- widgets -----------------------------------------------------------------------

    if (typeof lkui === "object") {
        hook(lkui, "Button", function (normal, pressed, disabled, source) {
            if (given(normal)) {
                check(this, this.init(normal, or(pressed, ""), or(disabled, ""), or(source, FILE)));
            } else {
                check(this, this.init());
            }
        });

        // (background, cross[, source]) or (background, backgroundSelected,
        // cross, backgroundDisabled, crossDisabled[, source]).
        function checkButton(back, second, third, backDisabled, crossDisabled, source) {
            if (!given(back)) {
                check(this, this.init());
            } else if (arguments.length <= 3) {
                check(this, this.init(back, "", or(second, ""), "", "", or(third, FILE)));
            } else {
                check(this, this.init(back, or(second, ""), or(third, ""), or(backDisabled, ""), or(crossDisabled, ""),
                          or(source, FILE)));
            }
        }
        hook(lkui, "CheckBox", checkButton);
        hook(lkui, "RadioButton", checkButton);

        hook(lkui, "ImageView", function (file, source) {
            if (given(file)) {
                check(this, this.init(file, or(source, FILE)));
            } else {
                check(this, this.init());
            }
        });

        hook(lkui, "Text", function (text, fontName, fontSize) {
            if (given(text)) {
                check(this, this.init(text, or(fontName, ""), or(fontSize, 10)));
            } else {
                check(this, this.init());
            }
        });

        hook(lkui, "TextAtlas", function (text, charMapFile, itemWidth, itemHeight, startCharMap) {
            check(this, this.init());
            if (given(text)) {
                this.setProperty(text, charMapFile, itemWidth, itemHeight, startCharMap);
            }
        });

        hook(lkui, "TextBMFont", function (text, fontFile) {
            check(this, this.init());
            if (given(text)) {
                this.setFntFile(fontFile);
                this.setString(text);
            }
        });

        // (file[, percent]) or (file, source, percent).
        hook(lkui, "LoadingBar", function (file, second, third) {
            check(this, this.init());
            if (given(file)) {
                var source = third === undefined ? FILE : second;
                var percent = third === undefined ? second : third;
                this.loadTexture(file, source);
                this.setPercent(or(percent, 0));
            }
        });

        hook(lkui, "Slider", function (barFile, ballFile, source) {
            check(this, this.init());
            if (given(barFile)) {
                this.loadBarTexture(barFile, or(source, FILE));
                this.loadSlidBallTextureNormal(or(ballFile, ""), or(source, FILE));
            }
        });

        hook(lkui, "TextField", function (placeholder, fontName, fontSize) {
            check(this, this.init());
            if (given(placeholder)) {
                this.setFontName(or(fontName, ""));
                this.setFontSize(or(fontSize, 10));
                this.setPlaceHolder(placeholder);
            }
        });

        // (size[, backgroundFile[, source]]) or (size, backgroundSprite).
        hook(lkui, "EditBox", function (size, background, source) {
            if (!given(size)) {
                check(this, this.init());
            } else if (typeof background === "string") {
                check(this, this.initWithSizeAndBackgroundSprite(size, background, or(source, FILE)));
            } else if (given(background)) {
                check(this, this.initWithSizeAndBackgroundSprite(size, background));
            } else {
                check(this, this.initWithSizeAndBackgroundSprite(size, "", FILE));
            }
        });

        function box(size) {
            check(this, this.init());
            if (given(size)) {
                this.setContentSize(size);
            }
        }
        hook(lkui, "HBox", box);
        hook(lkui, "VBox", box);
        hook(lkui, "RelativeBox", box);

        // (file[, rect[, capInsets]]), (capInsets, file), ("#frame"[, capInsets])
        // or (spriteFrame[, capInsets]).
        hook(lkui, "Scale9Sprite", function (first, second, third) {
            if (!given(first)) {
                check(this, this.init());
            } else if (typeof first === "string" && first.charAt(0) === "#") {
                check(this, this.initWithSpriteFrameName(first.substr(1), or(second, NO_RECT)));
            } else if (typeof first === "string") {
                check(this, this.initWithFile(first, or(second, NO_RECT), or(third, NO_RECT)));
            } else if (typeof second === "string") {
                check(this, this.initWithFile(first, second));
            } else {
                check(this, this.initWithSpriteFrame(first, or(second, NO_RECT)));
            }
        });

        // Rich elements are not nodes: (tag, colour, opacity, ...) as their
        // `create` takes them. A text's `init` has no defaults for the style
        // flags and the link, which `create` gives (0 and "").
        hook(lkui, "RichElementText", function (tag, color, opacity, text, fontName, fontSize, flags, url) {
            if (arguments.length > 0) {
                var args = Array.prototype.slice.call(arguments);
                if (args.length === 6 || args.length === 7) {
                    args[6] = or(flags, 0);
                    args[7] = or(url, "");
                }
                check(this, this.init.apply(this, args));
            }
        });
        ["RichElementImage", "RichElementCustomNode", "RichElementNewLine"].forEach(
            function (name) {
                hook(lkui, name, function () {
                    if (arguments.length > 0) {
                        check(this, this.init.apply(this, arguments));
                    }
                });
            });
    }

    // --- skeletons and armatures ---------------------------------------------------------

    // (skeleton file, atlas file[, scale]): a ".skel" file is binary, any
    // other JSON. Only the name's end is read: testing a list would join it
    // whole, and a pattern would read a long text through.
    function skeleton(skeletonFile, atlasFile, scale) {
        if (!given(skeletonFile)) {
            check(this, this.init());
        } else if (typeof skeletonFile === "string" && skeletonFile.slice(-5) === ".skel") {
            check(this, this.initWithBinaryFile(skeletonFile, atlasFile, or(scale, 1)));
        } else {
            check(this, this.initWithJsonFile(skeletonFile, atlasFile, or(scale, 1)));
        }
    }
    if (typeof sk === "object") {
        hook(sk, "Skeleton", skeleton);
        hook(sk, "SkeletonAnimation", skeleton);
    }

    if (typeof lks === "object") {
        hook(lks, "Armature", function (name, parentBone) {
            if (!given(name)) {
                check(this, this.init());
            } else if (given(parentBone)) {
                check(this, this.init(name, parentBone));
            } else {
                check(this, this.init(name));
            }
        });
        hook(lks, "Bone", function (name) {
            if (given(name)) {
                check(this, this.init(name));
            } else {
                check(this, this.init());
            }
        });
    }

    // --- extension views and controls ------------------------------------------------------

    function sprite(fileOrSprite) {
        return typeof fileOrSprite === "string" ? lk.Sprite.create(fileOrSprite) : fileOrSprite;
    }

    // (dataSource, viewSize[, container]): the table asks the data source at once.
    hook(lk, "TableView", function (dataSource, viewSize, container) {
        if (!given(dataSource)) {
            check(this, this.init());
        } else if (given(container)) {
            check(this, this._init(dataSource, viewSize, container));
        } else {
            check(this, this._init(dataSource, viewSize));
        }
    });

    // (title, fontName, fontSize), (label, backgroundSprite[, adjustsBackground])
    // or (backgroundSprite).
    hook(lk, "ControlButton", function (first, second, third) {
        if (!given(first)) {
            check(this, this.init());
        } else if (typeof first === "string") {
            check(this, this.initWithTitleAndFontNameAndFontSize(first, or(second, ""), or(third, 12)));
        } else if (given(second)) {
            check(this, this.initWithLabelAndBackgroundSprite(first, second, or(third, true)));
        } else {
            check(this, this.initWithBackgroundSprite(first));
        }
    });

    // (background, progress, thumb[, selectedThumb]): files or sprites.
    hook(lk, "ControlSlider", function (background, progress, thumb, selectedThumb) {
        if (!given(background)) {
            check(this, this.init());
        } else if (given(selectedThumb)) {
            check(this, this.initWithSprites(sprite(background), sprite(progress), sprite(thumb), sprite(selectedThumb)));
        } else {
            check(this, this.initWithSprites(sprite(background), sprite(progress), sprite(thumb)));
        }
    });

    hook(lk, "ControlStepper", function (minus, plus) {
        if (given(minus)) {
            check(this, this.initWithMinusSpriteAndPlusSprite(sprite(minus), sprite(plus)));
        } else {
            check(this, this.init());
        }
    });

    // (mask, on, off, thumb[, onLabel, offLabel]).
    hook(lk, "ControlSwitch", function (mask, on, off, thumb, onLabel, offLabel) {
        if (!given(mask)) {
            check(this, this.init());
        } else if (given(onLabel)) {
            check(this, this.initWithMaskSprite(sprite(mask), sprite(on), sprite(off), sprite(thumb), onLabel, offLabel));
        } else {
            check(this, this.initWithMaskSprite(sprite(mask), sprite(on), sprite(off), sprite(thumb)));
        }
    });

    function picker(target, position) {
        if (given(target)) {
            check(this, this.initWithTargetAndPos(target, position));
        } else {
            check(this, this.init());
        }
    }
    hook(lk, "ControlHuePicker", picker);
    hook(lk, "ControlSaturationBrightnessPicker", picker);

    hook(lk, "ScrollView", function (viewSize, container) {
        if (!given(viewSize)) {
            check(this, this.init());
        } else if (given(container)) {
            check(this, this.initWithViewSize(viewSize, container));
        } else {
            check(this, this.initWithViewSize(viewSize));
        }
    });
})();
