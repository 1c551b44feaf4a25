// The action stepping shortcuts against the plain path, bit for bit. The engine steps its own
// action classes by direct calls and the action manager steps a running tree's current timed
// action straight (engine/src/action/action_steps.h); a twin of each tree made of the same classes
// through makeAutoreleased carries no mark and takes the virtual functions only, as a class of
// the game's would. The input picks trees of actions of every kind, frame lengths, and changes
// from outside between frames (a restart, a jump, a stop of an inner action, a stop of the whole
// tree, a run again); after every frame both twins must stand alike to the bit, and their
// call-backs must have run in the same frames.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "node_looks.h"
#include "vq/action.h"
#include "vq/director.h"
#include "vq/log.h"
#include "vq/node.h"
#include "vq/scene.h"

namespace {

using namespace vq;

constexpr int kMaxDepth = 4;
constexpr int kMaxActions = 48;  // per tree
constexpr int kMaxFrames = 600;

// Everything an action may change on a node, and how many run on it, as bits.
std::vector<std::uint32_t> state(const Node* n) {
    std::vector<std::uint32_t> s = vq::test::looks(n);
    s.push_back(static_cast<std::uint32_t>(n->numberOfRunningActions()));
    return s;
}

// One of the two twins: a node per tree, every action of every tree (retained, so that outside
// changes can reach actions the manager has let go), and the call-backs' record.
struct Twin {
    bool plain;
    std::vector<Node*> nodes;
    std::vector<Action*> tops;
    std::vector<std::vector<Action*>> actions;  // per tree, in the order made
    std::vector<std::string> calls;
    const int* frame = nullptr;

    template <class T, class... Args>
    T* make(int tree, Args... args) {
        T* a = plain ? makeAutoreleased<T>(args...) : T::create(args...);
        if (!a) return nullptr;
        a->retain();
        actions[static_cast<std::size_t>(tree)].push_back(a);
        return a;
    }
    void release() {
        for (auto& list : actions)
            for (Action* a : list) a->release();
        actions.clear();
    }
};

// Reads the same choices for both twins: the input is read once, into a plan both build from.
struct Plan {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;
    std::uint8_t next() { return at < bytes.size() ? bytes[at++] : 0; }
    float duration() {
        static const float kDurations[] = {0.0f, 1.0f / 60, 0.1f, 0.25f, 0.3f, 0.5f, 1.0f, 0.0001f};
        const std::uint8_t b = next();
        return b < 200 ? kDurations[b % 8] : float(b - 200) / 20;
    }
    float value() { return float(static_cast<std::int8_t>(next())) * 3.5f; }
};

FiniteTimeAction* buildFinite(Twin& t, int tree, Plan& p, int depth);

// A list of one to four finite actions, as the initializer lists of Sequence and Spawn take them.
template <class T>
T* buildList(Twin& t, int tree, Plan& p, int depth) {
    FiniteTimeAction* a[4];
    const int n = 1 + p.next() % 4;
    for (int i = 0; i < n; ++i) {
        a[i] = buildFinite(t, tree, p, depth + 1);
        if (!a[i]) return nullptr;
    }
    switch (n) {
        case 1: return t.make<T>(tree, std::initializer_list<FiniteTimeAction*>{a[0]});
        case 2: return t.make<T>(tree, std::initializer_list<FiniteTimeAction*>{a[0], a[1]});
        case 3: return t.make<T>(tree, std::initializer_list<FiniteTimeAction*>{a[0], a[1], a[2]});
        default: return t.make<T>(tree, std::initializer_list<FiniteTimeAction*>{a[0], a[1], a[2], a[3]});
    }
}

FiniteTimeAction* buildFinite(Twin& t, int tree, Plan& p, int depth) {
    auto& made = t.actions[static_cast<std::size_t>(tree)];
    if (made.size() >= kMaxActions) return nullptr;
    const std::uint8_t kind = p.next();
    const bool leafOnly = depth >= kMaxDepth;
    switch (leafOnly ? kind % 10 : kind % 16) {
        case 0: return t.make<MoveTo>(tree, p.duration(), Vec2{p.value(), p.value()});
        case 1: return t.make<RotateTo>(tree, p.duration(), p.value() * 4);
        case 2: return t.make<RotateBy>(tree, p.duration(), p.value() * 4);
        case 3: return t.make<ScaleTo>(tree, p.duration(), p.value() / 50, p.value() / 50);
        case 4: return t.make<FadeTo>(tree, p.duration(), p.next());
        case 5: return t.make<JumpTo>(tree, p.duration(), Vec2{p.value(), p.value()}, p.value(), int(p.next() % 4));
        case 6:
            return t.make<BezierTo>(tree, p.duration(),
                                    BezierConfig{{p.value(), p.value()}, {p.value(), p.value()}, {p.value(), p.value()}});
        case 7: return t.make<DelayTime>(tree, p.duration());
        case 8: {
            // A call-back that records its frame; some also stop every action of their node.
            const bool stops = p.next() % 4 == 0;
            Twin* twin = &t;
            return t.make<CallFunc>(tree, std::function<void()>([twin, tree, stops] {
                twin->calls.push_back(std::to_string(tree) + "@" + std::to_string(*twin->frame));
                if (stops) twin->nodes[static_cast<std::size_t>(tree)]->stopAllActions();
            }));
        }
        case 9: {
            // The same timed action again (a sequence may run one action twice).
            for (std::size_t i = made.size(); i-- > 0;)
                if (auto* f = dynamic_cast<MoveTo*>(made[i])) {
                    f->retain();
                    made.push_back(f);
                    return f;
                }
            return t.make<MoveTo>(tree, p.duration(), Vec2{p.value(), p.value()});
        }
        case 10:
        case 11: return buildList<Sequence>(t, tree, p, depth);
        case 12: return buildList<Spawn>(t, tree, p, depth);
        case 13: {
            const unsigned times = p.next() % 5;
            FiniteTimeAction* inner = buildFinite(t, tree, p, depth + 1);
            return inner ? t.make<Repeat>(tree, inner, times) : nullptr;
        }
        case 14: {
            FiniteTimeAction* inner = buildFinite(t, tree, p, depth + 1);
            return inner ? t.make<EaseBounceInOut>(tree, inner) : nullptr;
        }
        default: {
            const auto mode = static_cast<EaseElastic::Mode>(p.next() % 3);
            FiniteTimeAction* inner = buildFinite(t, tree, p, depth + 1);
            return inner ? t.make<EaseElastic>(tree, inner, mode, 0.3f) : nullptr;
        }
    }
}

Action* buildTop(Twin& t, int tree, Plan& p) {
    const bool forever = p.next() % 2 == 0;
    FiniteTimeAction* inner = buildFinite(t, tree, p, forever ? 1 : 0);
    if (!inner) return nullptr;
    return forever ? static_cast<Action*>(t.make<RepeatForever>(tree, inner)) : inner;
}

// One change from outside, the same on both twins.
void change(Twin& t, std::uint8_t what, std::size_t tree, std::size_t which, float at) {
    auto& list = t.actions[tree];
    Action* a = list[which % list.size()];
    Node* node = t.nodes[tree];
    switch (what % 6) {
        case 0: a->startWithTarget(node); break;  // a restart, wherever the action is
        case 1:
            if (auto* f = dynamic_cast<FiniteTimeAction*>(a); f && f->target()) f->update(at);  // a jump
            break;
        case 2:
            if (a->target()) a->stop();
            break;
        case 3: node->stopAction(t.tops[tree]); break;
        case 4: node->runAction(t.tops[tree]); break;  // again after a stop; ignored while it runs
        default: node->stopAllActions(); break;
    }
}

[[noreturn]] void differ(const char* what, int frame, std::size_t tree) {
    std::fprintf(stderr, "actions_fuzz: the twins differ (%s) after frame %d, tree %zu\n", what, frame, tree);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool tracing = std::getenv("VQ_FUZZ_TRACE") != nullptr;  // what a finding did
    FuzzedDataProvider in(data, size);
    const std::size_t trees = 1 + in.ConsumeIntegralInRange<std::size_t>(0, 3);
    Plan shape{in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 256))};

    Director& director = Director::instance();
    director.reset();
    Scene* stage = Scene::create();
    director.runWithScene(stage);
    vq::setLogHook([](const std::string&) {});  // an action run twice logs; nothing to see here
    int frame = 0;
    Twin twins[2] = {Twin{false, {}, {}, {}, {}, &frame}, Twin{true, {}, {}, {}, {}, &frame}};
    for (Twin& t : twins) {
        Plan p = shape;
        t.actions.resize(trees);
        for (std::size_t i = 0; i < trees; ++i) {
            Node* n = Node::create();
            n->setPosition({float(i) * 10, 20});
            stage->addChild(n);
            t.nodes.push_back(n);
            Action* top = buildTop(t, int(i), p);
            t.tops.push_back(top);
            if (top) n->runAction(top);
            if (tracing && !t.plain)
                for (std::size_t k = 0; k < t.actions[i].size(); ++k) {
                    const Action& a = *t.actions[i][k];
                    std::fprintf(stderr, "tree %zu action %zu: %s\n", i, k, typeid(a).name());
                }
        }
    }

    static const float kSteps[] = {1.0f / 60, 1.0f / 60, 1.0f / 60, 1.0f / 30, 0.0f, 0.37f, 0.01f, 0.013f};
    while (frame < kMaxFrames && in.remaining_bytes() > 0) {
        const std::uint8_t op = in.ConsumeIntegral<std::uint8_t>();
        if (op < 192) {
            // Runs of frames of one length, so that timed actions get through their legs.
            const float dt = op < 176 ? kSteps[op % 8] : float(op - 176) / 64;
            for (int i = 0, n = 1 + op / 8 % 8; i < n && frame < kMaxFrames; ++i, ++frame) {
                director.drawFrame(dt);
                if (tracing)
                    for (const Twin& t : twins)
                        std::fprintf(stderr, "frame %d dt %g %s: %g,%g\n", frame, double(dt), t.plain ? "plain" : "marked",
                                     double(t.nodes[0]->position().x), double(t.nodes[0]->position().y));
                for (std::size_t k = 0; k < trees; ++k)
                    if (state(twins[0].nodes[k]) != state(twins[1].nodes[k])) differ("the node", frame, k);
                if (twins[0].calls != twins[1].calls) {
                    for (const Twin& t : twins) {
                        std::fprintf(stderr, "%s:", t.plain ? "plain" : "marked");
                        for (const std::string& c : t.calls) std::fprintf(stderr, " %s", c.c_str());
                        std::fprintf(stderr, "\n");
                    }
                    differ("the call-backs", frame, 0);
                }
            }
        } else {
            const std::size_t tree = in.ConsumeIntegral<std::uint8_t>() % trees;
            const std::uint8_t which = in.ConsumeIntegral<std::uint8_t>();
            const float at = float(in.ConsumeIntegralInRange<int>(-8, 72)) / 64;
            if (tracing)
                std::fprintf(stderr, "frame %d: change %d on tree %zu, action %d, at %g\n", frame, op % 6, tree, which, double(at));
            if (twins[0].tops[tree])
                for (Twin& t : twins) change(t, op, tree, which, at);
        }
    }
    director.reset();
    for (Twin& t : twins) t.release();
    return 0;
}
