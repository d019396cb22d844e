/*
 * Turns a callable and its leading arguments into a OnceCallback or RepeatingCallback. BindTraits
 * reads the parameter list from FunctorTraits, drops one type per bound argument with DropTypes,
 * and names the BindState that stores the callable and the decayed arguments. SignatureOf wraps
 * that state in a lambda taking the remaining types. A run goes through RunOnce or RunRepeating
 * into Invoke, which puts the bound values ahead of the call-time ones. Copies of a repeating
 * callback share one state, so a change made to a bound value in one run is seen by the next.
 */
#ifndef OSTREL_BASE_BIND_H_
#define OSTREL_BASE_BIND_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ostrel/base/callback.h"
#include "ostrel/base/weak_ptr.h"

// BindOnce(f, bound...) and BindRepeating(f, bound...) fix the leading
// arguments of a function, a method or a callable object with one
// non-template operator(). For a method the receiver comes first; when it is
// a WeakPtr that has become null, the call is dropped (such methods return
// void).
namespace ostrel {
namespace internal {

template <typename... T>
struct TypeList {};

template <size_t N, typename List>
struct DropTypes;
template <>
struct DropTypes<0, TypeList<>> {
  using type = TypeList<>;
};
// Written with H so that it is more specialized than the general N case; a plain TypeList<T...>
// here would be ambiguous with that case for a non-empty list.
template <typename H, typename... T>
struct DropTypes<0, TypeList<H, T...>> {
  using type = TypeList<H, T...>;
};
// DropTypes<2, TypeList<C*, int, bool>> goes through <1, TypeList<int, bool>> to <0,
// TypeList<bool>>. Binding more arguments than there are parameters ends at an empty list with N
// above 0, which has no definition and does not compile.
template <size_t N, typename H, typename... T>
struct DropTypes<N, TypeList<H, T...>> {
  using type = typename DropTypes<N - 1, TypeList<T...>>::type;
};

template <typename F, typename = void>
struct FunctorTraits;

template <typename R, typename... A>
struct FunctorTraits<R (*)(A...)> {
  using Return = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};
template <typename R, typename... A>
struct FunctorTraits<R(A...)> : FunctorTraits<R (*)(A...)> {};
// The receiver is listed as the first parameter, so DropTypes removes it like any other bound
// argument.
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...)> {
  using Return = R;
  using Params = TypeList<C*, A...>;
  static constexpr bool kIsMethod = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const> {
  using Return = R;
  using Params = TypeList<const C*, A...>;
  static constexpr bool kIsMethod = true;
};
// C is left out of Params because the callable object is stored as the functor itself and is not a
// bound argument.
template <typename R, typename C, typename... A>
struct LambdaTraits {
  using Return = R;
  using Params = TypeList<A...>;
  static constexpr bool kIsMethod = false;
};
template <typename Op>
struct CallOperatorTraits;
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...)> : LambdaTraits<R, C, A...> {};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) const> : LambdaTraits<R, C, A...> {};
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> : CallOperatorTraits<decltype(&F::operator())> {};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename F, typename BoundTuple, typename Return, typename Unbound>
class BindState;

template <typename F, typename... Bound, typename Return, typename... Unbound>
class BindState<F, std::tuple<Bound...>, Return, TypeList<Unbound...>> {
 public:
  // Arguments arrive by value in decayed types, so the state owns its copies; a caller who wants a
  // reference has to bind a pointer or std::ref.
  BindState(F f, Bound... bound) : f_(std::move(f)), bound_(std::move(bound)...) {}

  // Once: bound arguments are moved into the call.
  Return RunOnce(Unbound... args) {
    return Invoke<true>(std::index_sequence_for<Bound...>(), std::forward<Unbound>(args)...);
  }
  // Repeating: bound arguments are passed as lvalues.
  Return RunRepeating(Unbound... args) {
    return Invoke<false>(std::index_sequence_for<Bound...>(), std::forward<Unbound>(args)...);
  }

 private:
  template <bool kMove, size_t... I>
  Return Invoke(std::index_sequence<I...>, Unbound&&... args) {
    // The size test needs its own outer branch: tuple_element_t<0> on an empty tuple would not
    // compile.
    if constexpr (sizeof...(Bound) > 0 && FunctorTraits<F>::kIsMethod) {
      using First = std::tuple_element_t<0, std::tuple<Bound...>>;
      if constexpr (IsWeakPtr<First>::value) {
        static_assert(std::is_void_v<Return>, "methods bound to a WeakPtr must return void");
        // Tested before std::invoke, because Pass unwraps the receiver with get() and does not
        // check it again.
        if (!std::get<0>(bound_)) return;
      }
    }
    return std::invoke(f_, Pass<kMove, I>(std::get<I>(bound_))..., std::forward<Unbound>(args)...);
  }
  // Turns a stored bound argument into what the function receives. Only a
  // method's receiver is unwrapped from a WeakPtr; a WeakPtr bound to a
  // parameter reaches the function as it is.
  template <bool kMove, size_t I, typename T>
  static decltype(auto) Pass(T& stored) {
    // decltype(auto) keeps the references returned below; plain auto would hand the function a
    // temporary copy.
    if constexpr (I == 0 && FunctorTraits<F>::kIsMethod && IsWeakPtr<T>::value)
      return stored.get();
    else if constexpr (kMove)
      return std::move(stored);
    else
      return (stored);
  }

  F f_;
  std::tuple<Bound...> bound_;
};

// For void (C::*)(int, bool) bound to a C* and 5, Params is {C*, int, bool}, two types are
// dropped, and the callback's signature becomes void(bool).
template <typename F, typename... Bound>
struct BindTraits {
  using Functor = std::decay_t<F>;
  using Traits = FunctorTraits<Functor>;
  using Return = typename Traits::Return;
  using Unbound = typename DropTypes<sizeof...(Bound), typename Traits::Params>::type;
  using State = BindState<Functor, std::tuple<std::decay_t<Bound>...>, Return, Unbound>;
};

template <typename Return, typename List>
struct SignatureOf;
template <typename Return, typename... A>
struct SignatureOf<Return, TypeList<A...>> {
  using type = Return(A...);
  template <typename State>
  static OnceCallback<type> MakeOnce(std::unique_ptr<State> state) {
    return OnceCallback<type>(
        [s = std::move(state)](A... a) mutable -> Return { return s->RunOnce(std::forward<A>(a)...); });
  }
  // The state is held by shared_ptr because RepeatingCallback accepts copyable callables only. The
  // state itself is never copied, so bound values may be move-only.
  template <typename State>
  static RepeatingCallback<type> MakeRepeating(std::shared_ptr<State> state) {
    return RepeatingCallback<type>(
        [s = std::move(state)](A... a) -> Return { return s->RunRepeating(std::forward<A>(a)...); });
  }
};

}  // namespace internal

template <typename F, typename... Bound>
auto BindOnce(F&& f, Bound&&... bound) {
  using T = internal::BindTraits<F, Bound...>;
  using Sig = internal::SignatureOf<typename T::Return, typename T::Unbound>;
  return Sig::MakeOnce(std::make_unique<typename T::State>(std::forward<F>(f), std::forward<Bound>(bound)...));
}

template <typename F, typename... Bound>
auto BindRepeating(F&& f, Bound&&... bound) {
  using T = internal::BindTraits<F, Bound...>;
  using Sig = internal::SignatureOf<typename T::Return, typename T::Unbound>;
  return Sig::MakeRepeating(std::make_shared<typename T::State>(std::forward<F>(f), std::forward<Bound>(bound)...));
}

// A closure that does nothing.
inline OnceClosure DoNothing() {
  // Unlike a default-constructed OnceClosure, this one is not null and can be run.
  return OnceClosure([] {});
}

}  // namespace ostrel

#endif  // OSTREL_BASE_BIND_H_
