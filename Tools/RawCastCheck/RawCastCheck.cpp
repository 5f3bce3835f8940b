// raw_cast_check: finds where a script value's payload becomes the address of a value, a for-in
// iterator or an instance, reading the sources as the compiler reads them.
//
// A value's payload is any member of RValue's union (val, v32, v64, ptr, pRefString, pArray,
// pObj). Scripts make values of kind ptr from numbers and can store them over any variable the
// runtime reads back, so an address taken from a payload may only be followed inside the gate
// files, which check what the payload is and that it is still alive. The check follows a
// payload's bits through what a function does with them:
//   - casts of every form (named, C-style, functional, bit casts), integers and arithmetic;
//   - local variables initialised, assigned or memcpy'd from a payload (also members of a local
//     union or struct), and reads of another member of such a union;
//   - the address of a payload or of a value read as a pointer to a pointer (or a reference);
//   - functions of the same translation unit that return a payload's bits, and the readers that
//     hand them out by name (INT64_RValue, PTR_RValue, QXGetPtr, ...);
//   - calls that hand a payload to a parameter the function (or one it passes it on to) casts.
// It reports:
//   - a call through a built-in's routine pointer (the signature BuiltinRoutine names: a row's
//     routine, a script reference's, a variable holding one) outside the call gate's file, which
//     every built-in call passes; harness folders (tests, benchmarks) call a routine alone;
//   - a payload converted to `RValue*` (or a class derived from it), `CInstance*`,
//     `QXForInIterator*` or `QXObject_PropertyNameIterator*`, outside the gate files;
//   - a pointer payload (`ptr`) converted to any other pointer but `void*`, in any file: no
//     such pointer is the runtime's own, so it is never followed.
//
// Usage:
//   raw_cast_check --root DIR [--build DIR] [--gate FILE]... [--call-gate FILE]... [--harness DIR]...
//                  [--allow "FILE | CODE"]...
//                  [--jobs N] [--marked] [--resource-dir DIR] [SOURCE... -- COMPILER ARGS]
// With --build the translation units are those of DIR's compile_commands.json that hold sources
// of the root; otherwise each SOURCE is compiled with the arguments after `--`. Only code in files
// under the root (not under a build folder) is reported. Each finding prints as
// "FILE:LINE: CODE: WHAT" (CODE trimmed, semicolons left out). An allowance names a file and the
// text of its line as CODE shows it; one that
// matches nothing is reported too, so it leaves with its line. With --marked the run passes when
// the findings are exactly the lines of the sources that end in the comment `// caught`.
// Exit status: 0 clean, 1 findings, 2 a source that does not compile or a usage error.

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/Builtins.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Tooling/ArgumentsAdjusters.h>
#include <clang/Tooling/CompilationDatabase.h>
#include <clang/Tooling/JSONCompilationDatabase.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/Support/FileSystem.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace clang;

namespace
{

// Where a value's bits may have come from: any payload member, or the pointer payload itself.
constexpr unsigned TAINT_PAYLOAD = 1;
constexpr unsigned TAINT_POINTER = 2;
constexpr unsigned TAINT_ALL = TAINT_PAYLOAD | TAINT_POINTER;

struct Options
{
    std::string root;  // ends in '/'
    std::string build; // ends in '/', or empty
    std::set<std::string> gates;
    std::set<std::string> callGates;    // files that may call a built-in's routine pointer
    std::vector<std::string> harnesses; // root-relative folders whose code calls routines alone
    std::vector<std::string> allowed;   // "FILE | CODE"
    std::vector<std::string> sources;
    std::vector<std::string> skipped; // root-relative folders whose sources are not read
    std::vector<std::string> compilerArgs;
    std::string resourceDir;
    std::string clang;   // the clang that remakes the build's precompiled headers
    std::string scratch; // where they go
    unsigned jobs = 0;
    bool marked = false;
    bool verbose = false;
    bool fixedArgs = false;
};

struct Finding
{
    std::string file; // relative to the root
    unsigned line = 0;
    std::string code;
    std::string what;
    bool operator<(const Finding& other) const
    {
        return std::tie(file, line, what) < std::tie(other.file, other.line, other.what);
    }
};

// What a translation unit gave: its findings, and the root's files it read.
struct Found
{
    std::set<Finding> findings;
    std::set<std::string> files;
};

// Findings and failures of every worker.
struct Results
{
    std::mutex lock;
    Found found;
    std::vector<std::string> failures;
};

const char* const kTargetNames[] = {"RValue", "CInstance", "QXForInIterator",
                                    "QXObject_PropertyNameIterator"};
// Functions that hand out a payload's bits as an integer or a pointer.
const char* const kReaderNames[] = {"INT64_RValue", "PTR_RValue", "QXGetPtr", "QXGetPtrOrInt", "QXGetInt64"};

bool IsGlobalNamed(const NamedDecl* decl, const char* const* names, size_t count)
{
    if (!decl || !decl->getDeclContext()->getRedeclContext()->isTranslationUnit()) return false;
    const IdentifierInfo* id = decl->getIdentifier();
    if (!id) return false;
    for (size_t i = 0; i < count; ++i)
        if (id->getName() == names[i]) return true;
    return false;
}

// A record a payload must not become a pointer to: one of the named classes or one derived from it.
bool IsTargetRecord(const CXXRecordDecl* record)
{
    if (!record) return false;
    record = record->getDefinition() ? record->getDefinition() : record;
    if (IsGlobalNamed(record, kTargetNames, std::size(kTargetNames))) return true;
    if (!record->hasDefinition()) return false;
    for (const CXXBaseSpecifier& base : record->bases())
        if (IsTargetRecord(base.getType()->getAsCXXRecordDecl())) return true;
    return false;
}

bool IsValueRecord(QualType type)
{
    if (type.isNull()) return false;
    const CXXRecordDecl* record = type->getAsCXXRecordDecl();
    while (record)
    {
        if (IsGlobalNamed(record, kTargetNames, 1)) return true;
        if (!record->hasDefinition() || record->getNumBases() != 1) return false;
        record = record->bases_begin()->getType()->getAsCXXRecordDecl();
    }
    return false;
}

// `T*` for a target T.
bool IsTargetPointer(QualType type)
{
    if (type.isNull()) return false;
    type = type.getCanonicalType();
    if (!type->isPointerType()) return false;
    return IsTargetRecord(type->getPointeeType()->getAsCXXRecordDecl());
}

// `T**`, `T* const*`, `T*&`: a place that holds a target pointer.
bool IsTargetPointerPlace(QualType type)
{
    if (type.isNull()) return false;
    type = type.getCanonicalType();
    if (const auto* reference = type->getAs<ReferenceType>())
        return IsTargetPointer(reference->getPointeeType());
    while (type->isPointerType())
    {
        QualType pointee = type->getPointeeType().getCanonicalType();
        if (IsTargetPointer(pointee)) return true;
        type = pointee;
    }
    return false;
}

// Any pointer a pointer payload must not become: an object or function pointer but `void*`.
bool IsFollowedPointer(QualType type)
{
    if (type.isNull()) return false;
    type = type.getCanonicalType();
    if (type->isFunctionPointerType() || type->isMemberPointerType()) return true;
    return type->isPointerType() && !type->getPointeeType()->isVoidType();
}

bool IsFollowedPointerPlace(QualType type)
{
    if (type.isNull()) return false;
    type = type.getCanonicalType();
    if (const auto* reference = type->getAs<ReferenceType>())
        return IsFollowedPointer(reference->getPointeeType());
    return type->isPointerType() && IsFollowedPointer(type->getPointeeType());
}

// The payload member a field is, as taint bits (0 when it is none).
unsigned PayloadField(const ValueDecl* member)
{
    const auto* field = dyn_cast_or_null<FieldDecl>(member);
    if (!field) return 0;
    const RecordDecl* owner = field->getParent();
    if (!owner->isUnion() || !owner->isAnonymousStructOrUnion()) return 0;
    if (!IsGlobalNamed(dyn_cast<NamedDecl>(owner->getParent()), kTargetNames, 1)) return 0;
    return field->getName() == "ptr" ? TAINT_ALL : TAINT_PAYLOAD;
}

const FunctionDecl* CalleeOf(const CallExpr* call)
{
    return call->getDirectCallee();
}

// `type` is a global record named `name`.
bool IsRecordNamed(QualType type, const char* name)
{
    const CXXRecordDecl* record = type.isNull() ? nullptr : type->getAsCXXRecordDecl();
    return record && IsGlobalNamed(record, &name, 1);
}

// A built-in's routine, or a pointer or reference to one:
// void (RValue&, CInstance*, CInstance*, int, RValue*).
bool IsRoutineType(QualType type)
{
    if (type.isNull()) return false;
    type = type.getCanonicalType();
    if (type->isPointerType() || type->isReferenceType()) type = type->getPointeeType().getCanonicalType();
    const auto* function = type->getAs<FunctionProtoType>();
    if (!function || !function->getReturnType()->isVoidType() || function->getNumParams() != 5) return false;
    auto pointee = [](QualType parameter) { return parameter->getPointeeType(); };
    return function->getParamType(0)->isLValueReferenceType() &&
           IsRecordNamed(pointee(function->getParamType(0)), "RValue") &&
           function->getParamType(1)->isPointerType() &&
           IsRecordNamed(pointee(function->getParamType(1)), "CInstance") &&
           function->getParamType(2)->isPointerType() &&
           IsRecordNamed(pointee(function->getParamType(2)), "CInstance") &&
           function->getParamType(3)->isSpecificBuiltinType(BuiltinType::Int) &&
           function->getParamType(4)->isPointerType() &&
           IsRecordNamed(pointee(function->getParamType(4)), "RValue");
}

// A call through a routine pointer or reference: a call that names no function of its own.
bool CallsThroughRoutine(const CallExpr* call)
{
    if (call->getDirectCallee() || isa<CXXMemberCallExpr>(call) || isa<CXXOperatorCallExpr>(call))
        return false;
    const Expr* callee = call->getCallee();
    return callee && IsRoutineType(callee->IgnoreParenImpCasts()->getType());
}

bool IsStdBitCast(const FunctionDecl* function)
{
    return function && function->getIdentifier() && function->getName() == "bit_cast" &&
           function->isInStdNamespace();
}

bool IsMemoryCopy(const FunctionDecl* function)
{
    if (!function) return false;
    unsigned builtin = function->getBuiltinID();
    if (builtin == Builtin::BImemcpy || builtin == Builtin::BImemmove ||
        builtin == Builtin::BI__builtin_memcpy || builtin == Builtin::BI__builtin_memmove)
        return true;
    if (!function->getIdentifier()) return false;
    StringRef name = function->getName();
    return name == "memcpy" || name == "memmove";
}

const Expr* Bare(const Expr* expr)
{
    return expr ? expr->IgnoreParenImpCasts() : nullptr;
}

// The variable an assignment or copy into `expr` writes: `x`, `x.member`, `x[i]` of an array.
const VarDecl* WrittenVariable(const Expr* expr)
{
    for (;;)
    {
        expr = Bare(expr);
        if (const auto* ref = dyn_cast<DeclRefExpr>(expr)) return dyn_cast<VarDecl>(ref->getDecl());
        if (const auto* member = dyn_cast<MemberExpr>(expr))
        {
            if (member->isArrow()) return nullptr;
            expr = member->getBase();
            continue;
        }
        if (const auto* subscript = dyn_cast<ArraySubscriptExpr>(expr))
        {
            const Expr* base = subscript->getBase()->IgnoreParens();
            const auto* decay = dyn_cast<ImplicitCastExpr>(base);
            if (!decay || decay->getCastKind() != CK_ArrayToPointerDecay) return nullptr;
            expr = decay->getSubExpr();
            continue;
        }
        return nullptr;
    }
}

// The translation unit's functions that return a payload's bits, with the bits.
using ReturnTaints = std::map<const FunctionDecl*, unsigned>;

// What one function body does with payloads: the taint of its variables, and of its expressions.
class Flow
{
public:
    Flow(const ReturnTaints& returns) : m_returns(returns) {}

    struct Taint
    {
        unsigned value = 0;   // the variable's bits came from a payload
        unsigned address = 0; // the variable points at a payload
    };
    std::map<const VarDecl*, Taint> variables;

    // The payload bits the value of `expr` carries.
    unsigned Value(const Expr* expr) const
    {
        if (!expr) return 0;
        expr = expr->IgnoreParens();
        if (const auto* cast = dyn_cast<CastExpr>(expr)) return Value(cast->getSubExpr());
        if (const auto* full = dyn_cast<FullExpr>(expr)) return Value(full->getSubExpr());
        if (const auto* temporary = dyn_cast<MaterializeTemporaryExpr>(expr))
            return Value(temporary->getSubExpr());
        if (const auto* bind = dyn_cast<CXXBindTemporaryExpr>(expr)) return Value(bind->getSubExpr());
        if (const auto* opaque = dyn_cast<OpaqueValueExpr>(expr)) return Value(opaque->getSourceExpr());
        if (const auto* member = dyn_cast<MemberExpr>(expr))
        {
            if (unsigned payload = PayloadField(member->getMemberDecl())) return payload;
            return member->isArrow() ? Address(member->getBase()) : Value(member->getBase());
        }
        if (const auto* ref = dyn_cast<DeclRefExpr>(expr))
        {
            const auto* variable = dyn_cast<VarDecl>(ref->getDecl());
            auto found = variable ? variables.find(variable) : variables.end();
            return found == variables.end() ? 0 : found->second.value;
        }
        if (const auto* unary = dyn_cast<UnaryOperator>(expr))
        {
            switch (unary->getOpcode())
            {
            case UO_Deref:
                return Address(unary->getSubExpr());
            case UO_AddrOf:
            case UO_LNot:
                return 0;
            default:
                return Value(unary->getSubExpr());
            }
        }
        if (const auto* binary = dyn_cast<BinaryOperator>(expr))
        {
            if (binary->isAssignmentOp() || binary->isCommaOp()) return Value(binary->getRHS());
            if (binary->isComparisonOp() || binary->isLogicalOp()) return 0;
            return Value(binary->getLHS()) | Value(binary->getRHS());
        }
        if (const auto* conditional = dyn_cast<AbstractConditionalOperator>(expr))
            return Value(conditional->getTrueExpr()) | Value(conditional->getFalseExpr());
        if (const auto* subscript = dyn_cast<ArraySubscriptExpr>(expr))
            return Address(subscript->getBase()) | Value(subscript->getBase());
        if (const auto* call = dyn_cast<CallExpr>(expr)) return Call(call);
        if (const auto* construct = dyn_cast<CXXConstructExpr>(expr))
        {
            unsigned bits = 0;
            for (const Expr* argument : construct->arguments())
                bits |= Value(argument);
            return bits;
        }
        if (const auto* list = dyn_cast<InitListExpr>(expr))
        {
            unsigned bits = 0;
            for (const Expr* item : list->inits())
                bits |= Value(item);
            return bits;
        }
        return 0;
    }

    // The payload bits the memory `expr` points at (or, for a reference, names) holds.
    unsigned Address(const Expr* expr) const
    {
        if (!expr) return 0;
        expr = expr->IgnoreParens();
        unsigned bits = 0;
        QualType type = expr->getType();
        if (!type.isNull() && type->isPointerType() && IsValueRecord(type->getPointeeType()))
            bits |= TAINT_ALL;
        if (const auto* cast = dyn_cast<CastExpr>(expr)) return bits | Address(cast->getSubExpr());
        if (const auto* full = dyn_cast<FullExpr>(expr)) return bits | Address(full->getSubExpr());
        if (const auto* unary = dyn_cast<UnaryOperator>(expr))
        {
            if (unary->getOpcode() == UO_AddrOf) return bits | Place(unary->getSubExpr());
            if (unary->getOpcode() == UO_Deref) return bits;
            return bits | Address(unary->getSubExpr());
        }
        if (const auto* binary = dyn_cast<BinaryOperator>(expr))
        {
            if (binary->isAssignmentOp() || binary->isCommaOp()) return bits | Address(binary->getRHS());
            if (binary->isAdditiveOp()) return bits | Address(binary->getLHS()) | Address(binary->getRHS());
            return bits;
        }
        if (const auto* conditional = dyn_cast<AbstractConditionalOperator>(expr))
            return bits | Address(conditional->getTrueExpr()) | Address(conditional->getFalseExpr());
        if (const auto* ref = dyn_cast<DeclRefExpr>(expr))
        {
            const auto* variable = dyn_cast<VarDecl>(ref->getDecl());
            auto found = variable ? variables.find(variable) : variables.end();
            return bits | (found == variables.end() ? 0 : found->second.address);
        }
        if (const auto* call = dyn_cast<CallExpr>(expr))
        {
            const FunctionDecl* callee = CalleeOf(call);
            if (callee && callee->getIdentifier() && callee->getName() == "addressof" &&
                call->getNumArgs() == 1)
                return bits | Place(call->getArg(0));
        }
        return bits;
    }

    // The payload bits the object `expr` names holds: what its address points at.
    unsigned Place(const Expr* expr) const
    {
        if (!expr) return 0;
        expr = expr->IgnoreParens();
        unsigned bits = IsValueRecord(expr->getType()) ? TAINT_ALL : 0;
        if (const auto* unary = dyn_cast<UnaryOperator>(expr); unary && unary->getOpcode() == UO_Deref)
            return bits | Address(unary->getSubExpr());
        return bits | Value(expr);
    }

    unsigned Call(const CallExpr* call) const
    {
        const FunctionDecl* callee = CalleeOf(call);
        if (!callee) return 0;
        if (IsStdBitCast(callee) && call->getNumArgs() == 1) return Value(call->getArg(0));
        if (IsGlobalNamed(callee, kReaderNames, std::size(kReaderNames))) return TAINT_PAYLOAD;
        auto found = m_returns.find(callee->getCanonicalDecl());
        return found == m_returns.end() ? 0 : found->second;
    }

    // Spreads taint over the variables of `body` until nothing changes.
    void Collect(const Stmt* body)
    {
        for (int pass = 0; pass < 8; ++pass)
        {
            m_changed = false;
            Walk(body);
            if (!m_changed) return;
        }
    }

private:
    void Mark(const VarDecl* variable, unsigned value, unsigned address)
    {
        if (!variable || (!value && !address)) return;
        Taint& taint = variables[variable];
        if ((taint.value | value) == taint.value && (taint.address | address) == taint.address) return;
        taint.value |= value;
        taint.address |= address;
        m_changed = true;
    }

    void Walk(const Stmt* statement)
    {
        if (!statement) return;
        if (const auto* declaration = dyn_cast<DeclStmt>(statement))
        {
            for (const Decl* decl : declaration->decls())
            {
                const auto* variable = dyn_cast<VarDecl>(decl);
                if (!variable || !variable->getInit()) continue;
                Mark(variable, Value(variable->getInit()), Address(variable->getInit()));
            }
        }
        else if (const auto* binary = dyn_cast<BinaryOperator>(statement); binary && binary->isAssignmentOp())
        {
            Mark(WrittenVariable(binary->getLHS()), Value(binary->getRHS()), Address(binary->getRHS()));
        }
        else if (const auto* call = dyn_cast<CallExpr>(statement);
                 call && IsMemoryCopy(CalleeOf(call)) && call->getNumArgs() >= 2)
        {
            const Expr* destination = Bare(call->getArg(0));
            const VarDecl* written = nullptr;
            if (const auto* unary = dyn_cast<UnaryOperator>(destination);
                unary && unary->getOpcode() == UO_AddrOf)
                written = WrittenVariable(unary->getSubExpr());
            else if (!destination->getType().isNull() && destination->getType()->isArrayType())
                written = WrittenVariable(destination);
            Mark(written, Address(call->getArg(1)), 0);
        }
        for (const Stmt* child : statement->children())
            Walk(child);
    }

    const ReturnTaints& m_returns;
    bool m_changed = false;
};

// The payload bits a function's returned values carry.
unsigned ReturnTaint(const FunctionDecl* function, const ReturnTaints& returns)
{
    Flow flow(returns);
    flow.Collect(function->getBody());
    unsigned bits = 0;
    std::vector<const Stmt*> pending{function->getBody()};
    while (!pending.empty())
    {
        const Stmt* statement = pending.back();
        pending.pop_back();
        if (!statement || isa<LambdaExpr>(statement)) continue;
        if (const auto* ret = dyn_cast<ReturnStmt>(statement)) bits |= flow.Value(ret->getRetValue());
        for (const Stmt* child : statement->children())
            pending.push_back(child);
    }
    return bits;
}

class Checker
{
public:
    Checker(ASTContext& context, const Options& options, Found& out)
        : m_context(context), m_sources(context.getSourceManager()), m_options(options), m_out(out)
    {
    }

    void Run()
    {
        CollectFunctions(m_context.getTranslationUnitDecl());
        // Helpers that return a helper's payload: a few rounds reach the usual depths.
        for (int round = 0; round < 4; ++round)
        {
            bool changed = false;
            for (const FunctionDecl* function : m_functions)
            {
                if (IsGate(function->getLocation())) continue;
                unsigned bits = ReturnTaint(function, m_returns);
                if (!bits) continue;
                unsigned& known = m_returns[function->getCanonicalDecl()];
                if ((known | bits) == known) continue;
                known |= bits;
                changed = true;
            }
            if (!changed) break;
        }
        // Functions that make an address of what a parameter carries: a call that hands them a
        // payload there converts it as a cast would. Callers that pass their own parameter on are
        // found in later rounds.
        for (int round = 0; round < 4; ++round)
        {
            bool changed = false;
            for (const FunctionDecl* function : m_functions)
            {
                if (IsGate(function->getLocation())) continue;
                for (unsigned i = 0; i < function->getNumParams(); ++i)
                {
                    std::set<unsigned>& known = m_casters[function->getCanonicalDecl()];
                    if (known.count(i) || !CastsParameter(function, function->getParamDecl(i))) continue;
                    known.insert(i);
                    changed = true;
                }
            }
            if (!changed) break;
        }
        for (const FunctionDecl* function : m_functions)
            CheckBody(function, nullptr, false);
        for (const auto& [entry, file] : m_fileCache)
            if (!file.empty()) m_out.files.insert(file);
    }

private:
    // Every function body (template instances too) in the root's files.
    void CollectFunctions(const DeclContext* context)
    {
        struct Collector : RecursiveASTVisitor<Collector>
        {
            Checker* checker;
            bool shouldVisitTemplateInstantiations() const { return true; }
            bool shouldVisitLambdaBody() const { return false; }
            bool VisitFunctionDecl(FunctionDecl* function)
            {
                if (function->doesThisDeclarationHaveABody() && checker->InRoot(function->getLocation()))
                    checker->m_functions.push_back(function);
                return true;
            }
        } collector;
        collector.checker = this;
        collector.TraverseDecl(const_cast<TranslationUnitDecl*>(cast<TranslationUnitDecl>(context)));
    }

    // Whether a payload in `parameter` (an integer or an untyped pointer) would be reported.
    bool CastsParameter(const FunctionDecl* function, const ParmVarDecl* parameter)
    {
        QualType type = parameter->getType().getCanonicalType();
        if (!type->isIntegerType() && !(type->isPointerType() && type->getPointeeType()->isVoidType()))
            return false;
        return CheckFunction(function, parameter) > 0;
    }

    // Reports what the function converts; with `seeded`, counts instead what it converts of that
    // parameter only, as if it held a payload.
    unsigned CheckFunction(const FunctionDecl* function, const ParmVarDecl* seeded)
    {
        m_probe = seeded != nullptr;
        m_probed = 0;
        unsigned own = 0;
        if (seeded)
        {
            CheckBody(function, nullptr, true);
            own = m_probed;
            m_probed = 0;
        }
        CheckBody(function, seeded, m_probe);
        m_probe = false;
        return m_probed > own ? m_probed - own : 0;
    }

    void CheckBody(const FunctionDecl* function, const ParmVarDecl* seeded, bool probe)
    {
        m_probe = probe;
        Flow flow(m_returns);
        if (seeded) flow.variables[seeded].value = TAINT_PAYLOAD;
        flow.Collect(function->getBody());
        std::vector<const Stmt*> pending{function->getBody()};
        while (!pending.empty())
        {
            const Stmt* statement = pending.back();
            pending.pop_back();
            if (!statement) continue;
            if (const auto* expr = dyn_cast<Expr>(statement)) CheckExpr(expr, flow);
            for (const Stmt* child : statement->children())
                pending.push_back(child);
        }
    }

    void CheckExpr(const Expr* expr, const Flow& flow)
    {
        if (const auto* cast = dyn_cast<ExplicitCastExpr>(expr))
        {
            CheckConversion(cast, cast->getTypeAsWritten(), cast->getSubExpr(), flow);
            return;
        }
        if (const auto* call = dyn_cast<CallExpr>(expr))
        {
            if (CallsThroughRoutine(call)) CheckRoutineCall(call);
            const FunctionDecl* callee = CalleeOf(call);
            if (IsStdBitCast(callee) && call->getNumArgs() == 1)
                CheckConversion(call, callee->getReturnType(), call->getArg(0), flow);
            else if (IsMemoryCopy(callee) && call->getNumArgs() >= 2)
                CheckCopy(call, flow);
            else if (callee)
                CheckCallee(call, callee, flow);
            return;
        }
        if (const auto* member = dyn_cast<MemberExpr>(expr)) CheckUnionRead(member, flow);
    }

    // A built-in's routine called outside the call gate: it skips the argument padding, the row's
    // name in errors and the re-run of a call whose conversion ran script code.
    void CheckRoutineCall(const CallExpr* call)
    {
        const std::string file = RootFile(call->getBeginLoc());
        if (file.empty() || m_options.callGates.count(file)) return;
        for (const std::string& harness : m_options.harnesses)
            if (file.compare(0, harness.size(), harness) == 0) return;
        Report(call, "a built-in's routine is called outside its gate (Function_CallRoutine)");
    }

    // A cast, or a bit cast, of `operand` to `type`.
    void CheckConversion(const Expr* at, QualType type, const Expr* operand, const Flow& flow)
    {
        QualType from = operand->IgnoreParenImpCasts()->getType();
        if (IsTargetPointer(type))
        {
            if (!IsTargetPointer(from) && !IsTargetPointer(operand->getType()) &&
                (flow.Value(operand) & TAINT_PAYLOAD))
                ReportTarget(at, type, "a value's payload becomes");
            return;
        }
        if (IsTargetPointerPlace(type))
        {
            unsigned bits = type->isReferenceType() ? flow.Place(operand) : flow.Address(operand);
            if (bits & TAINT_PAYLOAD) ReportTarget(at, type, "a value's payload is read as");
            return;
        }
        if (IsFollowedPointer(type) && !IsFollowedPointer(from) && (flow.Value(operand) & TAINT_POINTER))
        {
            Report(at, "a value's pointer payload becomes " + Spelled(type));
            return;
        }
        if (IsFollowedPointerPlace(type))
        {
            unsigned bits = type->isReferenceType() ? flow.Place(operand) : flow.Address(operand);
            if (bits & TAINT_POINTER) Report(at, "a value's pointer payload is read as " + Spelled(type));
        }
    }

    // A payload handed to a parameter its function makes an address of.
    void CheckCallee(const CallExpr* call, const FunctionDecl* callee, const Flow& flow)
    {
        auto found = m_casters.find(callee->getCanonicalDecl());
        if (found == m_casters.end()) return;
        unsigned offset = isa<CXXOperatorCallExpr>(call) && isa<CXXMethodDecl>(callee) ? 1 : 0;
        for (unsigned i : found->second)
        {
            if (i + offset >= call->getNumArgs() || !(flow.Value(call->getArg(i + offset)) & TAINT_PAYLOAD))
                continue;
            if (IsGate(call->getBeginLoc())) return;
            Report(call, "a value's payload is handed to " + callee->getNameAsString() +
                             ", which makes an address of it");
            return;
        }
    }

    // memcpy or memmove of a payload into a pointer.
    void CheckCopy(const CallExpr* call, const Flow& flow)
    {
        QualType destination = Bare(call->getArg(0))->getType();
        if (destination.isNull()) return;
        unsigned bits = flow.Address(call->getArg(1));
        if (destination->isArrayType()) destination = m_context.getDecayedType(destination);
        if (IsTargetPointerPlace(destination) && (bits & TAINT_PAYLOAD))
            ReportTarget(call, destination, "a value's payload is copied into");
        else if (IsFollowedPointerPlace(destination) && !IsTargetPointerPlace(destination) &&
                 (bits & TAINT_POINTER))
            Report(call, "a value's pointer payload is copied into " + Spelled(destination));
    }

    // A pointer member read from a local union that holds a payload in another member.
    void CheckUnionRead(const MemberExpr* member, const Flow& flow)
    {
        const Expr* base = member->getBase()->IgnoreParenImpCasts();
        if (member->isArrow() || base->getType().isNull() || !base->getType()->isUnionType()) return;
        if (PayloadField(member->getMemberDecl())) return;
        const VarDecl* variable = WrittenVariable(base);
        auto found = variable ? flow.variables.find(variable) : flow.variables.end();
        if (found == flow.variables.end()) return;
        QualType type = member->getType();
        if (IsTargetPointer(type) && (found->second.value & TAINT_PAYLOAD))
            ReportTarget(member, type, "a value's payload is read through a union as");
        else if (IsFollowedPointer(type) && !IsTargetPointer(type) && (found->second.value & TAINT_POINTER))
            Report(member, "a value's pointer payload is read through a union as " + Spelled(type));
    }

    void ReportTarget(const Stmt* at, QualType type, const std::string& what)
    {
        if (IsGate(at->getBeginLoc())) return;
        Report(at, what + " " + Spelled(type) + " outside its gate");
    }

    std::string Spelled(QualType type) const
    {
        PrintingPolicy policy(m_context.getLangOpts());
        policy.SuppressTagKeyword = true;
        return type.getAsString(policy);
    }

    // The root-relative file of a location (the file a macro is used in), or empty outside it.
    std::string RootFile(SourceLocation location) const
    {
        location = m_sources.getExpansionLoc(location);
        if (location.isInvalid() || m_sources.isInSystemHeader(location)) return {};
        const FileEntry* entry = m_sources.getFileEntryForID(m_sources.getFileID(location));
        if (!entry) return {};
        auto found = m_fileCache.find(entry);
        if (found != m_fileCache.end()) return found->second;
        std::string path = entry->tryGetRealPathName().str();
        if (path.empty()) path = entry->getName().str();
        std::string rel;
        if (path.compare(0, m_options.root.size(), m_options.root) == 0 &&
            (m_options.build.empty() || path.compare(0, m_options.build.size(), m_options.build) != 0))
            rel = path.substr(m_options.root.size());
        if (rel.compare(0, 6, "build/") == 0) rel.clear();
        m_fileCache[entry] = rel;
        return rel;
    }

    bool InRoot(SourceLocation location) const { return !RootFile(location).empty(); }

    // A gate's file: where the macro's text or its use stands.
    bool IsGate(SourceLocation location) const
    {
        if (m_options.gates.count(RootFile(location))) return true;
        SourceLocation spelled = m_sources.getSpellingLoc(location);
        return m_options.gates.count(RootFile(spelled)) != 0;
    }

    void Report(const Stmt* at, const std::string& what)
    {
        if (m_probe)
        {
            ++m_probed;
            return;
        }
        SourceLocation location = m_sources.getExpansionLoc(at->getBeginLoc());
        std::string file = RootFile(location);
        if (file.empty()) return;
        Finding finding;
        finding.file = file;
        finding.line = m_sources.getExpansionLineNumber(location);
        finding.what = what;
        bool invalid = false;
        StringRef buffer = m_sources.getBufferData(m_sources.getFileID(location), &invalid);
        if (!invalid)
        {
            size_t offset = m_sources.getFileOffset(location);
            size_t start = buffer.rfind('\n', offset);
            start = start == StringRef::npos ? 0 : start + 1;
            size_t end = buffer.find('\n', offset);
            // Semicolons left out: the rows come through CMake's lists, which split at them.
            for (char c : buffer.slice(start, end).trim())
                if (c != ';') finding.code += c;
        }
        m_out.findings.insert(finding);
    }

    ASTContext& m_context;
    const SourceManager& m_sources;
    const Options& m_options;
    Found& m_out;
    std::vector<const FunctionDecl*> m_functions;
    ReturnTaints m_returns;
    std::map<const FunctionDecl*, std::set<unsigned>> m_casters; // parameters made into an address
    bool m_probe = false;
    unsigned m_probed = 0;
    mutable std::map<const FileEntry*, std::string> m_fileCache;
};

class Consumer : public ASTConsumer
{
public:
    Consumer(const Options& options, Found& out, const SourceManager& sources)
        : m_options(options), m_out(out), m_sources(sources)
    {
    }
    void HandleTranslationUnit(ASTContext& context) override { Checker(context, m_options, m_out).Run(); }
    // Only the root's code is read: the bodies of the libraries' functions are not parsed at all,
    // which spares most of the time their headers cost (clang keeps those it needs to go on).
    bool shouldSkipFunctionBody(Decl* decl) override
    {
        SourceLocation location = m_sources.getExpansionLoc(decl->getLocation());
        if (location.isInvalid() || m_sources.isInSystemHeader(location)) return true;
        const FileEntry* entry = m_sources.getFileEntryForID(m_sources.getFileID(location));
        if (!entry) return false;
        StringRef path = entry->tryGetRealPathName();
        if (path.empty()) path = entry->getName();
        return !path.startswith(m_options.root);
    }

private:
    const Options& m_options;
    Found& m_out;
    const SourceManager& m_sources;
};

class Action : public ASTFrontendAction
{
public:
    Action(const Options& options, Found& out) : m_options(options), m_out(out) {}
    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& compiler, StringRef) override
    {
        compiler.getFrontendOpts().SkipFunctionBodies = true;
        return std::make_unique<Consumer>(m_options, m_out, compiler.getSourceManager());
    }

private:
    const Options& m_options;
    Found& m_out;
};

class Factory : public tooling::FrontendActionFactory
{
public:
    Factory(const Options& options, Found& out) : m_options(options), m_out(out) {}
    std::unique_ptr<FrontendAction> create() override { return std::make_unique<Action>(m_options, m_out); }

private:
    const Options& m_options;
    Found& m_out;
};

std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--")
        {
            options.fixedArgs = true;
            for (++i; i < argc; ++i)
                options.compilerArgs.push_back(argv[i]);
            break;
        }
        if (arg == "--root")
            options.root = WithSlash(next());
        else if (arg == "--build")
            options.build = WithSlash(next());
        else if (arg == "--gate")
            options.gates.insert(next());
        else if (arg == "--call-gate")
            options.callGates.insert(next());
        else if (arg == "--harness")
            options.harnesses.push_back(WithSlash(next()));
        else if (arg == "--allow")
            options.allowed.push_back(next());
        else if (arg == "--jobs")
            options.jobs = unsigned(std::stoul(next()));
        else if (arg == "--resource-dir")
            options.resourceDir = next();
        else if (arg == "--clang")
            options.clang = next();
        else if (arg == "--scratch")
            options.scratch = WithSlash(next());
        else if (arg == "--skip")
            options.skipped.push_back(next());
        else if (arg == "--verbose")
            options.verbose = true;
        else if (arg == "--marked")
            options.marked = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return false;
        else
            options.sources.push_back(arg);
    }
    return !options.root.empty() && (!options.build.empty() || !options.sources.empty());
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A compile database entry worth reading: a source of the root, or a generated batch that
// includes one.
bool HoldsRootSource(const std::string& file, const Options& options)
{
    if (file.compare(0, options.root.size(), options.root) != 0) return false;
    bool generated = !options.build.empty() && file.compare(0, options.build.size(), options.build) == 0;
    if (!generated) return true;
    std::string text = ReadFile(file);
    size_t at = 0;
    while ((at = text.find("#include \"", at)) != std::string::npos)
    {
        at += 10;
        std::string included = text.substr(at, text.find('"', at) - at);
        if (included.compare(0, options.root.size(), options.root) == 0 &&
            included.compare(0, options.build.size(), options.build) != 0)
            return true;
    }
    return false;
}

bool Skipped(const std::string& file, const Options& options)
{
    for (const std::string& skip : options.skipped)
        if (file.compare(0, options.root.size() + skip.size(), options.root + skip) == 0) return true;
    return false;
}

// Compiler arguments as the check's clang reads them: the syntax only, no warnings, none of
// another compiler's code generation flags.
// The build's precompiled headers are another compiler's, which clang cannot read (and finds beside
// an included header by itself): each is made again by clang, once a run, or included as text.
struct Headers
{
    std::mutex lock;
    std::map<std::string, tooling::CommandLineArguments> made; // header: the arguments that include it
};

std::string Quoted(const std::string& arg)
{
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

tooling::CommandLineArguments ClangHeader(const std::string& header,
                                          const tooling::CommandLineArguments& flags, const Options& options,
                                          Headers& headers)
{
    std::lock_guard<std::mutex> hold(headers.lock);
    auto found = headers.made.find(header);
    if (found != headers.made.end()) return found->second;
    llvm::sys::fs::create_directories(options.scratch);
    std::string base = options.scratch + "header" + std::to_string(headers.made.size());
    std::string command = Quoted(options.clang);
    for (const std::string& flag : flags)
        command += " " + Quoted(flag);
    command += " -x c++-header " + Quoted(header) + " -o " + Quoted(base + ".pch") + " >/dev/null 2>&1";
    tooling::CommandLineArguments include{"-include-pch", base + ".pch"};
    if (options.clang.empty() || std::system(command.c_str()) != 0)
    {
        llvm::sys::fs::copy_file(header, base + ".hxx");
        include = {"-include", base + ".hxx"};
    }
    return headers.made[header] = include;
}

// Compiler arguments as the check's clang reads them: the syntax only, no warnings, none of
// another compiler's code generation flags or precompiled headers.
tooling::ArgumentsAdjuster Adjuster(const Options& options, Headers& headers)
{
    return [&options, &headers](const tooling::CommandLineArguments& args, StringRef file)
    {
        tooling::CommandLineArguments out;
        std::string header;
        for (size_t i = 0; i < args.size(); ++i)
        {
            const std::string& arg = args[i];
            if (i > 0 && (arg.rfind("-W", 0) == 0 || arg.rfind("-fsanitize", 0) == 0 ||
                          arg.rfind("-fno-sanitize", 0) == 0 || arg == "-fno-semantic-interposition"))
                continue;
            if (arg == "-include" && i + 1 < args.size() && StringRef(args[i + 1]).endswith("cmake_pch.hxx"))
            {
                header = args[++i];
                continue;
            }
            out.push_back(arg);
        }
        out.push_back("-w");
        if (!options.resourceDir.empty()) out.push_back("-resource-dir=" + options.resourceDir);
        if (header.empty()) return out;
        tooling::CommandLineArguments flags;
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i] != file && out[i] != "-fsyntax-only" && out[i] != "-c") flags.push_back(out[i]);
        tooling::CommandLineArguments include = ClangHeader(header, flags, options, headers);
        out.insert(out.begin() + 1, include.begin(), include.end());
        return out;
    };
}

unsigned DefaultJobs()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The lines of each source that end in the mark, as root-relative "FILE:LINE".
std::set<std::string> MarkedLines(const Options& options)
{
    std::set<std::string> lines;
    for (const std::string& source : options.sources)
    {
        std::string path = source;
        std::string rel =
            path.compare(0, options.root.size(), options.root) == 0 ? path.substr(options.root.size()) : path;
        std::istringstream text(ReadFile(path));
        std::string line;
        for (unsigned number = 1; std::getline(text, line); ++number)
            if (StringRef(line).rtrim().endswith("// caught"))
                lines.insert(rel + ":" + std::to_string(number));
    }
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: raw_cast_check --root DIR (--build DIR | SOURCE... -- ARGS) [--gate FILE]... "
                     "[--allow \"FILE | CODE\"]... [--jobs N] [--marked] [--resource-dir DIR]\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<tooling::CompilationDatabase> database;
    if (options.build.empty())
        database = std::make_unique<tooling::FixedCompilationDatabase>(".", options.compilerArgs);
    else
        database = tooling::JSONCompilationDatabase::loadFromDirectory(options.build, error);
    if (!database)
    {
        std::fprintf(stderr, "raw_cast_check: %s\n", error.c_str());
        return 2;
    }
    // With a build folder, sources named on the command line pick translation units of its database.
    std::vector<std::string> files = options.build.empty() ? options.sources : std::vector<std::string>();
    for (const std::string& file :
         options.build.empty() ? std::vector<std::string>() : database->getAllFiles())
    {
        if (!HoldsRootSource(file, options) || Skipped(file, options)) continue;
        if (options.sources.empty() || std::count(options.sources.begin(), options.sources.end(), file))
            files.push_back(file);
    }
    if (files.empty())
    {
        std::fprintf(stderr, "raw_cast_check: no translation unit to read\n");
        return 2;
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    Results results;
    Headers headers;
    if (options.scratch.empty())
        options.scratch = options.build.empty() ? "/tmp/raw_cast_check/" : options.build + "raw_cast_check/";
    std::atomic<size_t> nextFile{0};
    unsigned jobs = options.jobs ? options.jobs : DefaultJobs();
    jobs = std::max(1u, std::min<unsigned>(jobs, unsigned(files.size())));
    auto work = [&]()
    {
        for (;;)
        {
            size_t index = nextFile++;
            if (index >= files.size()) return;
            Found found;
            tooling::ClangTool tool(*database, {files[index]});
            tool.appendArgumentsAdjuster(Adjuster(options, headers));
            Factory factory(options, found);
            auto started = std::chrono::steady_clock::now();
            int status = tool.run(&factory);
            if (options.verbose)
                std::fprintf(
                    stderr, "%.1f s %s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                    files[index].c_str());
            std::lock_guard<std::mutex> hold(results.lock);
            results.found.findings.insert(found.findings.begin(), found.findings.end());
            results.found.files.insert(found.files.begin(), found.files.end());
            if (status != 0) results.failures.push_back(files[index]);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < jobs; ++i)
        workers.emplace_back(work);
    for (std::thread& worker : workers)
        worker.join();

    // A build's sources are another compiler's: where clang reports errors its recovered tree is
    // still read. A source named on the command line must compile.
    for (const std::string& failure : results.failures)
        std::printf("raw_cast_check: %s: %s\n", failure.c_str(),
                    options.build.empty() ? "does not compile" : "read past clang's errors");

    // Allowances by file and trimmed line.
    // An allowance is judged where its file was read, or when its file is gone.
    std::map<std::string, bool> allowed;
    std::set<std::string> unjudged;
    for (const std::string& row : options.allowed)
    {
        size_t bar = row.find('|');
        if (bar == std::string::npos) continue;
        std::string file = StringRef(row).take_front(bar).trim().str();
        std::string code;
        for (char c : StringRef(row).drop_front(bar + 1).trim())
            if (c != ';') code += c;
        allowed[file + ": " + code] = false;
        if (!results.found.files.count(file) && std::ifstream(options.root + file).good())
            unjudged.insert(file + ": " + code);
    }
    std::set<std::string> found;
    unsigned broken = 0;
    for (const Finding& finding : results.found.findings)
    {
        auto allowance = allowed.find(finding.file + ": " + finding.code);
        if (allowance != allowed.end())
        {
            allowance->second = true;
            continue;
        }
        std::printf("%s:%u: %s: %s\n", finding.file.c_str(), finding.line, finding.code.c_str(),
                    finding.what.c_str());
        found.insert(finding.file + ":" + std::to_string(finding.line));
        ++broken;
    }
    for (const auto& [row, used] : allowed)
    {
        if (used || unjudged.count(row)) continue;
        std::printf("%s: allowed, but the line is gone: remove its allowance\n", row.c_str());
        ++broken;
    }
    std::printf("raw_cast_check: %zu translation units, %u findings, %zu allowed\n", files.size(), broken,
                allowed.size());
    if (options.build.empty() && !results.failures.empty()) return 2;
    if (!options.marked) return broken ? 1 : 0;
    std::set<std::string> marked = MarkedLines(options);
    bool same = marked == found;
    for (const std::string& line : marked)
        if (!found.count(line)) std::printf("%s: marked, but not found\n", line.c_str());
    return same && broken == found.size() ? 0 : 1;
}
