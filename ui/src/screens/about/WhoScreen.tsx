import { AboutLayout } from './AboutLayout';

const WHO_TEXT =
  "Our society is a shadowy and exclusive collective of individuals who reject mediocrity and strive for excellence in all aspects of their lives. We operate outside the bounds of society, using our skills and talents to achieve our goals without drawing unwanted attention. If you're ready to take control of your life and achieve your wildest aspirations, join us and become a part of something truly extraordinary";

export function WhoScreen() {
  return (
    <AboutLayout
      label="We are"
      heading={
        <>
          <h1 className="text-4xl">We are</h1>
          <img src="/name.png" alt="" className="max-w-full" />
        </>
      }
      paragraph={<p className="px-20 text-base">{WHO_TEXT}</p>}
    />
  );
}
