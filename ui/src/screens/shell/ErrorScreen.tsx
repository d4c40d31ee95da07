import { isRouteErrorResponse, useRouteError, type ErrorResponse } from 'react-router';

// The router keeps its own errors (an unknown address) as an Error beside a text form of it;
// the Error's message is the bare sentence without the "Error: " prefix.
export function routeErrorMessage(response: ErrorResponse): string | undefined {
  const data: unknown = response.data;
  if (typeof data === 'object' && data !== null && 'message' in data && typeof data.message === 'string') {
    return data.message;
  }
  const inner: unknown = (response as { error?: unknown }).error;
  return inner instanceof Error ? inner.message : undefined;
}

export function ErrorScreen() {
  const error = useRouteError();
  console.error(error);

  return (
    <div id="error-page">
      <h1>Oops!</h1>
      <p>Sorry, an unexpected error has occurred.</p>
      {isRouteErrorResponse(error) ? (
        <div>
          <h1>Oops!</h1>
          <h2>{error.status}</h2>
          <p>{error.statusText}</p>
          {routeErrorMessage(error) !== undefined && <p>{routeErrorMessage(error)}</p>}
        </div>
      ) : (
        <div>Oops</div>
      )}
    </div>
  );
}
